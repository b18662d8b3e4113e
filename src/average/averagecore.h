#pragma once

#include "average/csvexport.h"
#include "store/calendar.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/records.h"
#include "store/typeddate.h"
#include "store/units.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class Database;

// Totals and averaged figures over a date range and their report, plain C++ so that the command line can
// share them with the window. The CSV export of the range is in csvexport.h.

// What the last Apply left behind. One instance for the run: the report and the export read it after
// the window has been closed and shown again.
struct AveragesState {
    DateWord RangeStart = 0;   // inclusive
    DateWord RangeEnd = 0;     // inclusive
    double PeriodDistance = 0; // miles; kilometres after an Apply with TotalsInKm set
    double PeriodLitres = 0;
    double PeriodCost = 0;
    int32_t RecordsFound = 0;
    int32_t EconomyLeftOut = 0; // of them, fill-ups after a missed one: in the totals, not the figures
    ResultsSet Figures;         // averaged over the period
    double PeriodCostPerLitre = 0;
    TripRecord ScanRecord; // the scans' own buffer, so the shared RecordBuffer is never disturbed
};

// In range and usable: a date within the bounds, not marked invalid or garbage, fuel and distance not
// near zero. The cost is not looked at.
bool RecordInRange(const TripRecord& record, DateWord rangeStart, DateWord rangeEnd);
// Its first part: the date within the bounds and no mark. The figures' part is UsableFigures.
inline bool DateAndMarksInRange(const TripRecord& record, DateWord rangeStart, DateWord rangeEnd) {
    const DateWord date = record.EntryDate();
    return rangeStart <= date && date <= rangeEnd && record.InvalidFlag() == 0 && record.GarbageFlag() == 0;
}
inline bool UsableFigures(double distance, double litres) {
    return !IsNearZero(litres) && !IsNearZero(distance);
}

// Reads records 1 to the end of the file into `buffer`, handing each one to `each` until it returns false.
// A read failure ends the scan and is reported once, as the file error naming the record followed by
// `failureNote` when one is given; the result is then false.
bool ScanRecords(Database& db, TripRecord& buffer, const std::function<bool(const TripRecord&)>& each,
                 std::string_view failureNote = {});
// The same with the step inlined, for the scans that must keep up with reading the file.
template <typename Each>
bool ScanEachRecord(Database& db, TripRecord& buffer, Each&& each, std::string_view failureNote = {});
// Reports the read failure of a scan at `recordNo`; false.
bool ScanFailed(Database& db, int recordNo, std::string_view failureNote);

// Every end but Done leaves AveragesState exactly as it was: the range, totals and figures of the last
// complete Apply.
enum class ApplyEnd {
    Done,         // records found; range, totals and figures stored
    BadStartDate, // reported; the start panel is to show "Invalid Start Date."
    BadEndDate,   // reported; the end panel is to show "Invalid End Date."
    NoRecords,    // reported
    ReadFailed,   // reported
};

// Where Apply shows the dates (the date panels): both once it is complete, or the marker of a bad one.
struct ApplyDisplay {
    std::function<void(const std::string&)> ShowFrom;
    std::function<void(const std::string&)> ShowTo;
};

// Apply: the bounds from the records for an empty text, else from the typed date (ParseTypedDate in
// `style`); then the totals over the records in range and the averaged figures, which leave out the
// economy of fill-ups after a missed one. Messages go through the database's seam.
ApplyEnd ApplyAverages(Database& db, AveragesState& state, std::string_view startText,
                       std::string_view endText, const ApplyDisplay& display = {},
                       const DateStyle& style = {});

// The texts the window shows after an Apply that found records.
struct AveragesTexts {
    std::string Records;
    std::string Distance; // grouped (10, 2)
    std::string Litres;
    std::string Cost;
    std::array<std::string, 8> Results; // the seven figures, then the cost per litre
};
// The fuel total and the price in the driver's fuel unit, the first figure in the economy unit.
AveragesTexts ResultTexts(const AveragesState& state, std::string_view groupSeparator,
                          const Units& units = {});

// The twenty-line clipboard report. Texts are Windows-1252; the panel texts are taken as they stand.
struct AveragesReportInput {
    std::string VehicleName;
    std::string Today; // "dd mmm yyyy" with the regional abbreviated month name
    double TankSize = 0;
    bool TotalsInKm = false;
    std::string RecordsText;
    std::string FromText;
    std::string ToText;
    std::array<std::string, 8> ResultTexts;
    double PeriodDistance = 0;
    double PeriodLitres = 0;
    double PeriodCost = 0;
    Units DriverUnits;
};
std::string AveragesReport(const AveragesReportInput& input);

template <typename Each>
bool ScanEachRecord(Database& db, TripRecord& buffer, Each&& each, std::string_view failureNote) {
    db.SeekRecord(1);
    int recordNo = 1;
    // A scan that cannot even learn the file's size fails at once, like a failed read.
    while (!db.AtEndOfFile() || db.ScanError() != 0) {
        if (db.ScanError() != 0 || !db.ReadNextRecord(buffer)) {
            if (db.ScanError() == 0) {
                break;
            }
            return ScanFailed(db, recordNo, failureNote);
        }
        if (!each(static_cast<const TripRecord&>(buffer))) {
            break;
        }
        ++recordNo;
    }
    return true;
}
