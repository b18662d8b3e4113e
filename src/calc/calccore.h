#pragma once

#include "store/figures.h"
#include "store/records.h"
#include "store/units.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Database;
class HeaderRecord;
class Seam;

// The calculator without its window: Apply, Add and Clip work on the texts and list indexes the window
// reads, talk to the user through the seam, and say which box gets the focus and what the panels show.
// Box texts and message texts are UTF-8; the report is Windows-1252.

// The boxes accept a key only while the number stays within this limit.
inline constexpr double EntryLimit = 9999.99;
// An odometer reading fills the distance box's seven characters.
inline constexpr double OdometerLimit = 9999999;

enum class CalcBox { None, Distance, Fuel, Cost }; // Edit1, Edit2, Edit3

// What the window shows and reads.
struct CalcEntry {
    std::string distanceText; // Edit1
    std::string fuelText;     // Edit2
    std::string costText;     // Edit3
    int distUnit = 0;         // DistPick: 0 Miles, 1 Kilometres
    int costMode = 0;         // CostPick: 0 Total Cost, 1 Per - Litre
    bool odometer = false;    // Edit1 holds the odometer reading, not the trip
    bool operator==(const CalcEntry&) const = default;
};

// The working values of the main window; all 0 until the first Apply.
struct CalcWorking {
    double TypedDistance = 0;
    double DistanceMiles = 0;
    double Litres = 0;
    double TripCost = 0;
    // The price per unit of fuel typed: a litre, unless the driver types gallons.
    double PricePerLitre = 0;
    ResultsSet Results;
    double FuelTyped = 0; // the fuel as typed, in the driver's unit
    double Economy = 0;   // the economy figure in the driver's unit (miles per UK gallon by default)
    // The boxes and lists that the last Apply completed on; nothing before one, or after an Apply that
    // stopped early (the working values then hold part of another entry).
    std::optional<CalcEntry> Applied;
};

// True when the working values are not those of the entry on screen: Add must run Apply first, so that
// the stored record never joins a new distance to the fuel and cost of an earlier entry.
bool NeedsApply(const CalcWorking& working, const CalcEntry& onScreen);

struct ApplyOutcome {
    bool complete = false;             // the figures were computed and are to be shown
    bool costShown = false;            // CostPan and Cost_Lab are to be replaced
    std::string costLabel;             // Cost_Lab
    std::string costPanel;             // CostPan
    std::array<std::string, 7> panels; // the seven result panels, in ResultsSet order
    CalcBox focus = CalcBox::None;     // None: the focus stays where it is
    std::vector<std::string> warnings; // the limits exceeded, shown once the figures are on screen
};

// Reads a box as the calculator does: blanks (spaces and tabs) allowed, a point or the regional separator,
// rounded to a Real48. Shows the conversion error (ShowInfo, "Numeric Error.") and returns false when it is
// no number.
bool ReadBoxNumber(const std::string& text, double& value, Seam& seam);

// The Apply button up to the figures. Empty boxes in `entry` are set to "0" (the window writes them
// back). The limits exceeded are listed in the outcome; ShowWarnings shows them after the figures.
ApplyOutcome ApplyTrip(CalcEntry& entry, CalcWorking& working, const HeaderRecord& header, Seam& seam);
void ShowWarnings(const ApplyOutcome& outcome, Seam& seam);

// The panel texts of a results set; the first is the economy in the driver's unit.
std::array<std::string, 7> ResultTexts(const ResultsSet& results, EconomyUnit economy = EconomyUnit::UkMpg);

// The captions that follow the driver's units (UTF-8): Cost_Lab after Apply, by cost mode, and the
// fuel and cost boxes' hints.
std::string CostLabelText(int costMode, const Units& units);
std::string FuelHintText(const Units& units);
std::string CostHintText(const Units& units);
std::string CostPanelHintText(const Units& units);

// The Add button: asks, builds the record in db.RecordBuffer, appends it and makes it the current record.
// Returns the new record's number, or 0 when nothing was appended. The focus always goes to Edit1.
// `complete`, when given, adds to the record (a date, notes) before its one write; when it returns false
// nothing is appended.
int AddTrip(const CalcWorking& working, const std::string& distanceText, int distUnit, int costMode,
            Database& db, Seam& seam, const std::function<bool(TripRecord&)>& complete = {});

// The fifteen-line report of the last calculation, each line ending in CR LF. `vehicle` is the text of
// NamePan and `shortMonth` the regional short name of today's month (both Windows-1252; an empty month
// name falls back to the English one).
std::string CalcReport(const std::string& vehicle, CivilDate today, const std::string& shortMonth,
                       int distUnit, const CalcWorking& working, double tankSize, const Units& units = {});

// The Clip button: nothing before the first complete calculation (the MPG panel still reads "0");
// otherwise the report goes to the clipboard. True when something was copied. The focus goes to Edit1.
bool ClipReport(const std::string& mpgPanelText, const std::string& vehicle, const std::string& shortMonth,
                int distUnit, const CalcWorking& working, double tankSize, Seam& seam,
                const Units& units = {});
