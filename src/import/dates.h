#pragma once

#include "import/csvread.h"
#include "import/importcore.h"
#include "import/layouts.h"

#include <string>
#include <vector>

// The dates of a file: reading one (ParseImportDate, in importcore.h) and settling the order in which
// the file writes them.

// The date order the whole column proves: a first field above 12 proves day first, a second one month
// first, a four-digit first field year first. Unknown when no date decides and some date is ambiguous;
// `error` is set when the column holds both orders.
struct DateOrderProof {
    DateOrder order = DateOrder::Unknown;
    bool needed = false;          // some date reads two ways
    bool yearFirst = false;       // some date is written year first
    bool dayOrMonthFirst = false; // some date is written day or month first
    std::string error;
};
DateOrderProof ProveDateOrder(const std::vector<const CsvRow*>& rows, size_t column);

// The order of the dates in the column `dateColumn` of the rows: as the options ask, else as the layout
// or the file's metadata says, else as the column proves. False with the plan's fileError and question
// when nothing settles it.
bool SettleDateOrder(const CsvFile& file, const Layout* layout, const std::vector<const CsvRow*>& rows,
                     size_t dateColumn, const ImportOptions& options, DateOrder& order, ImportPlan& plan);
