#pragma once

#include "import/columns.h"
#include "import/csvread.h"
#include "import/importcore.h"
#include "import/layouts.h"

#include <cstdint>
#include <string>
#include <vector>

// Reading one row of fill-ups as the file gives it: its figures in the file's units, every field checked.

// One row as the file gives it, in the file's units. Laid out without gaps: a file may hold 65,535.
struct RawRow {
    double reading = 0;  // odometer
    double distance = 0; // distance column, or worked out from the readings
    double volume = 0;   // in `volumeUnit`
    double cost = 0;
    double price = 0;   // the price column's figure, 0 when there is none
    double perUnit = 0; // the figure of the column beside the price that names a price per unit, or 0
    double economy = 0; // 0: none given
    int line = 0;
    // The note as stored (Windows-1252), kept in the plan's rows for the record to refer to: where it
    // starts there and its size.
    uint32_t noteAt = 0;
    uint32_t noteSize = 0;
    DateWord date = 0;
    Unit distanceUnit = Unit::None;
    Unit volumeUnit = Unit::None;
    bool hasReading = false;
    bool costFromPrice = false;
    bool partial = false;
    bool missed = false;
    bool first = false;   // the file marks it as the first fill-up
    bool charge = false;  // an electric charge, not fuel: never stored
    bool invalid = false; // the file marks it invalid
    bool bad = false;     // an error was reported for it
};

// The question for fuel in gallons the file does not say are UK or US.
inline constexpr const char* GallonQuestion =
    "the fuel is in gallons, and the file does not say whether UK or US gallons";

// Whether fuel in the unit needs --gallons to say which gallon it is.
inline bool NeedsGallonKind(Unit unit) {
    return unit == Unit::Gallons;
}

// The currency a currency column names for most rows, as the plan's currency (and the line that first
// names it): the one the price check judges the prices in, and the one every row's cost must be in.
// Nothing when the file has no such column or a cost's sign already named the currency.
void SettleCurrencyColumn(const std::vector<const CsvRow*>& rows, const ColumnMap& map, ImportPlan& plan);

// Reads the row's date, distance or odometer reading, fuel, cost, marks, economy and note into `raw` (the
// note's text into the plan's rows). A
// fault of the row is added to the plan's rowErrors (the first one found) and marks `raw` bad; the reading
// is read first, so that a row with another fault still gives the next row its distance. False with the
// plan's fileError and question when the row's fuel is in gallons and the options do not say which.
bool ReadRawRow(const CsvRow& row, const ColumnMap& map, const ImportOptions& options, RawRow& raw,
                ImportPlan& plan);
