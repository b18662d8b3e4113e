#pragma once

#include "import/csvread.h"
#include "import/importcore.h"
#include "import/layouts.h"

#include <map>
#include <string>
#include <vector>

// Turning a file's rows into fill-ups: the date order, the units, the figures of each row, the order of
// the rows, and the partial and missed fill-ups.

// The date order the whole column proves: a first field above 12 proves day first, a second one month
// first, a four-digit first field year first. Unknown when no date decides and some date is ambiguous;
// `error` is set when the column holds both orders.
struct DateOrderProof {
    DateOrder order = DateOrder::Unknown;
    bool needed = false; // some date reads two ways
    std::string error;
};
DateOrderProof ProveDateOrder(const std::vector<const CsvRow*>& rows, size_t column);

// The meaning of each column of the fill-up table, settled before its rows are read.
struct ColumnMap {
    std::map<Field, size_t> at;  // the column of each field the file has
    Unit distance = Unit::None;  // the unit of the distance or odometer column; None: per row or unproved
    Unit volume = Unit::None;    // the unit of the fuel column; None: per row or unproved
    Unit priceUnit = Unit::None; // what the price is per; None: the fuel's unit
    std::vector<EconomyUnits> economyUnits; // the unit sets the economy column may prove
    DateOrder order = DateOrder::Dmy;
    std::string decimal = ".";
    bool utf8 = true;

    bool Has(Field f) const { return at.count(f) != 0; }
};

// Reads, checks and orders every row (the first included) into the plan's rows, merging partial
// fill-ups and marking those after a missed one. Sets fileError with the question when the units are
// left open.
void ReadFillUps(const std::vector<const CsvRow*>& rows, const ColumnMap& map, const ImportOptions& options,
                 ImportPlan& plan);
