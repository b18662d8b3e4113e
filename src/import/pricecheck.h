#pragma once

#include "import/columns.h"
#include "import/importcore.h"
#include "import/rawrows.h"

// Whether a column read as a price per litre or gallon holds such prices, or the amount paid for each
// fill-up: a total stored as a price would make every cost some forty times too high.

// False with the plan's fileError and the Price question when the price column's figures read better as
// the amounts paid: a price per litre beyond what fuel costs in the file's currency, a column beside it
// of prices per unit that times the fuel gives the price column, or prices that follow the fuel bought
// as totals do. A total column that the price times the fuel gives proves a price.
bool CheckPriceColumn(const BigTable<RawRow>& raw, const ColumnMap& map, const ImportOptions& options,
                      ImportPlan& plan);

// A warning when the rows' prices per litre, as they are to be stored, are beyond what fuel costs in the
// file's currency: what the user answered or named with --column still gives figures to look at.
void WarnPriceBeyondBand(ImportPlan& plan);
