#pragma once

#include "store/units.h"

#include <string>
#include <string_view>

class Database;

// The settings dialog's logic without the window: the key rule of the number boxes, the texts the
// boxes are filled with, and Save's checks in their order with their messages.

// The number boxes admit values up to this; with six characters the largest that fits is 999.99.
inline constexpr double SetupNumberLimit = 999.999;

// The key rule of the settings' number boxes: the calculator's rule with the limit above, except that
// Tab is refused like any other key that is not a digit or a point.
bool SetupKeyAccepts(std::string_view boxText, char key);
// The same for a key typed anywhere in the box, `after` being the text it would leave.
bool SetupKeyLeaves(std::string_view after, char key);
// A whole text pasted into one of those boxes: one that the keys could have typed.
bool SetupTextTypeable(std::string_view text);

// A stored figure as a box shows it: two decimals with the regional separator, six significant digits.
std::string SetupNumberText(double value);

// What an empty tank-size box is refilled with on Save: the stored size with two decimals and a point,
// right-aligned in six characters (" 55.00"), in the unit fuel is typed in.
std::string TankRefillText(double tankSize, FuelUnit unit = FuelUnit::Litres);
// The tank-size box: the stored litres in the unit fuel is typed in.
std::string TankBoxText(double tankLitres, FuelUnit unit);

// The database file's full path, as the settings and backup windows show it.
std::string DatabaseLocation(const Database& db);

// What the settings window holds when Save runs. Texts are Windows-1252 bytes.
struct SetupEntry {
    std::string tankSize; // Edit1
    std::string vehicle;  // Edit2
    std::string costHigh; // Edit3
    std::string costLow;  // Edit4
    std::string mpgHigh;  // Edit5
    std::string mpgLow;   // Edit6
    bool totalsInKm = false;
    int distUnit = 0;
    int costMode = 0;
    // The driver's units: the limit boxes hold their limits in these.
    int fuelUnit = 0;     // FuelUnit
    int economyUnit = 0;  // EconomyUnit
    std::string currency; // empty: the pound
};

// The units an entry names (a list left with no item reads as the first one).
Units UnitsOfEntry(const SetupEntry& entry);

// The limit boxes after the units have changed from `from` to those of the entry: each pair that reads
// as numbers is converted as ConvertLimits does and written back as the boxes show it; a pair that does
// not read is left for Save to report. The tank size follows the fuel unit the same way.
void ConvertLimitBoxes(SetupEntry& entry, const Units& from);

enum class SetupBox { None, Edit1, Edit3, Edit4, Edit5, Edit6, CurrencyEdit };

enum class SetupResult {
    Rejected, // a check failed; its message has been shown; Header untouched
    Declined, // the user answered "No"; nothing stored
    Saved,    // stored in Header and record 0 written (nothing written when nothing changed)
    Failed,   // the write of record 0 failed (reported); Header as it was
};

struct SetupOutcome {
    SetupResult result = SetupResult::Rejected;
    SetupBox focus = SetupBox::None; // the box to correct after a rejection
};

// Save: the checks in order, stopping at the first failure after its message, then the question, then
// storing into Header and writing record 0. May change entry.tankSize: an empty box is refilled with the
// stored tank size first, and a tank size below 5 empties it.
SetupOutcome SaveSetup(Database& db, SetupEntry& entry);
