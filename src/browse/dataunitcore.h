#pragma once

#include "store/calendar.h"
#include "store/figures.h"
#include "store/records.h"
#include "store/units.h"

#include <optional>
#include <string>
#include <string_view>

class Database;

// The browser's logic that needs no window: the note search, the figures of a stored trip, the panel
// texts and the clipboard report. Texts are Windows-1252 bytes.

// A search text folded once: the letters a to z become A to Z, every other byte stays as it is.
class NotePattern {
public:
    explicit NotePattern(std::string_view text);
    // 1, 2 or 3 for the first note line that holds the pattern, 0 for none. An empty pattern matches
    // nothing.
    int Match(const TripRecord& record) const;

private:
    std::string folded_;
};

int MatchNotes(const TripRecord& record, std::string_view searchText);

struct FoundNote {
    int recordNo = 0; // 0: nothing found
    int line = 0;
};

// Reads records after + 1 up to the last one, in order, into buffer and stops at the first whose notes hold
// the text; buffer then holds that record. A record that cannot be read is read again through ReadRecord,
// which reports the failure, and the scan goes on.
FoundNote FindNextNote(Database& db, int after, std::string_view searchText, TripRecord& buffer);

// The working values of the record last shown, kept for the report.
struct BrowserFigures {
    double StoredDistance = 0; // in the record's own unit
    double Miles = 0;
    double Fuel = 0;
    double Cost = 0;
    double Tank = 0;
    ResultsSet Results;
};

// Works out the browser's figures of a trip. False when its distance or fuel counts as zero: then the
// figures are zero and only the record's own distance, fuel and cost are kept, so a report never shows
// another record's values.
bool WorkOutFigures(BrowserFigures& shown, const TripRecord& record, double tankSize);

// Panel texts of a record: "100.00  Miles", "40.00  Litres.", "£ 60.00".
std::string DistanceText(const TripRecord& record);
// In the driver's fuel unit and currency (litres and pounds by default).
std::string FuelText(const TripRecord& record, const Units& units = {});
std::string CostText(const TripRecord& record, const Units& units = {});

// The record to open on: the stored current record, kept within 1 to last.
int StartRecordNo(int currentRecord, int lastRecord);

// A record number typed or pasted into the find box: blanks around it and a sign are allowed. Nothing
// when the text is not a whole number; otherwise the number, not yet clamped.
std::optional<long long> ReadRecordNumber(std::string_view text);

// The fifteen-line report, each line ending in CR LF. dateText is today as "dd mmm yyyy". `vehicleName`,
// when given, stands for the header's (the command line gives it escaped).
std::string BrowserReport(const BrowserFigures& shown, uint16_t distUnit, const HeaderRecord& header,
                          std::string_view dateText, std::optional<std::string> vehicleName = std::nullopt);
