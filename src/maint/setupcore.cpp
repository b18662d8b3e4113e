/*
 * Turns the texts of the settings dialog into checked header values and back into box texts.
 * Number boxes are written by SetupNumberText and read by ReadBox, which share the regional
 * separator. UnitsOfEntry gives the units chosen, ConvertLimitBoxes moves the texts from one set
 * of units to another, and SaveSetup checks everything before it touches db.Header and writes
 * record 0.
 */
#include "maint/setupcore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <cmath>
#include <cstring>
#include <filesystem>

// The tab is ruled out before the number rule is asked, here and in SetupKeyLeaves.
bool SetupKeyAccepts(std::string_view boxText, char key) {
    return key != KeyTab && RealKeyAccepts(boxText, key, SetupNumberLimit);
}

bool SetupKeyLeaves(std::string_view after, char key) {
    return key != KeyTab && RealKeyLeaves(after, key, SetupNumberLimit);
}

bool SetupTextTypeable(std::string_view text) {
    return RealTextTypeable(text, SetupNumberLimit);
}

std::string SetupNumberText(double value) {
    return PlainFixed(6, 2, value, DecimalSeparator());
}

// Always uses a point, whatever the region; ReadBox accepts that as well as the regional
// separator.
std::string TankRefillText(double tankSize, FuelUnit unit) {
    return PaddedFixed(6, 2, FromLitres(tankSize, unit), ".");
}

// SaveSetup calls this again to tell whether the tank box still shows the stored value, so display
// and check must share this one format.
std::string TankBoxText(double tankLitres, FuelUnit unit) {
    return SetupNumberText(FromLitres(tankLitres, unit));
}

std::string DatabaseLocation(const Database& db) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(db.PathOf(DatabaseFileName), error);
    // The path is tidied as text, without asking the disk: /a/./b/../c becomes /a/c. If no
    // absolute path can be had, the path is given as the database has it.
    return error ? db.PathOf(DatabaseFileName) : path.lexically_normal().string();
}

namespace {

// A point is always read; so is the regional separator, in which the boxes show the stored values.
bool ReadBox(const std::string& text, double& value) {
    if (!ParseNumber(text, value, DecimalSeparator())) {
        return false;
    }
    // Typed and redisplayed numbers both pass through this rounding, so equal texts compare as
    // equal values in SaveSetup.
    value = Round48(value);
    return true;
}

SetupOutcome Reject(Database& db, const std::string& message, int code, SetupBox focus) {
    db.Ui().ShowInfo(message, code);
    return {SetupResult::Rejected, focus};
}

} // namespace

// An index of 0, a negative one or one past the end leaves the default of Units in place, and so
// does an empty currency. The casts therefore only see values within the enums.
Units UnitsOfEntry(const SetupEntry& entry) {
    Units units;
    if (entry.fuelUnit > 0 && entry.fuelUnit < FuelUnitCount) {
        units.fuel = static_cast<FuelUnit>(entry.fuelUnit);
    }
    if (entry.economyUnit > 0 && entry.economyUnit < EconomyUnitCount) {
        units.economy = static_cast<EconomyUnit>(entry.economyUnit);
    }
    if (!entry.currency.empty()) {
        units.currency = entry.currency;
    }
    return units;
}

// On entry the numbers are in the units of from, while the unit indexes already name the new ones.
void ConvertLimitBoxes(SetupEntry& entry, const Units& from) {
    const Units to = UnitsOfEntry(entry);
    Limits limits;
    // Each pair is converted only when both its numbers can be read; otherwise one limit would be
    // in the new unit and its partner in the old.
    const bool economy = ReadBox(entry.mpgHigh, limits.mpgHigh) && ReadBox(entry.mpgLow, limits.mpgLow);
    const bool cost = ReadBox(entry.costHigh, limits.costHigh) && ReadBox(entry.costLow, limits.costLow);
    const Limits converted = ConvertLimits(limits, from, to);
    // A pair whose unit did not change keeps its text as typed, free of needless rounding.
    if (economy && from.economy != to.economy) {
        entry.mpgHigh = SetupNumberText(converted.mpgHigh);
        entry.mpgLow = SetupNumberText(converted.mpgLow);
    }
    if (cost && from.fuel != to.fuel) {
        entry.costHigh = SetupNumberText(converted.costHigh);
        entry.costLow = SetupNumberText(converted.costLow);
    }
    double tank = 0;
    if (from.fuel != to.fuel && ReadBox(entry.tankSize, tank)) {
        // Goes by way of litres: 10 UK gallons are 45.46 litres, shown as 12.01 US gallons.
        entry.tankSize = TankBoxText(ToLitres(tank, from.fuel), to.fuel);
    }
}

// Stops at the first box that fails and names it for the focus. The header stays untouched until
// all checks have passed and the question is answered. entry is changed in place, so the caller
// must show its tank text again.
SetupOutcome SaveSetup(Database& db, SetupEntry& entry) {
    constexpr int Ok = 0;
    constexpr int NumericError = 3;

    // The tank is typed in the unit of the fuel; the log keeps litres.
    const Units units = UnitsOfEntry(entry);
    const double stored = db.Header.TankSize();
    if (entry.tankSize.empty()) {
        entry.tankSize = TankRefillText(stored, units.fuel);
    }
    double tank = 0;
    if (!ReadBox(entry.tankSize, tank)) {
        return Reject(db, "Error in Fuel Tank Size.", NumericError, SetupBox::Edit1);
    }
    // Gallons as the box showed them keep the litres stored: two decimals of a gallon would move them.
    double shown = 0;
    // 50 litres show as 11.00 UK gallons, which would convert back to 50.01. When the typed number
    // equals the one shown, the stored 50 is kept.
    const bool asShown = ReadBox(TankBoxText(stored, units.fuel), shown) && shown == tank;
    tank = units.fuel != FuelUnit::Litres && asShown ? stored : ToLitres(tank, units.fuel);
    // The check is made in litres, after conversion. The emptied text makes the next save refill
    // the box from the stored size.
    if (tank < 5.0) {
        entry.tankSize.clear();
        // Five litres in the unit typed, rounded up so that the figure named is itself enough.
        const double least = std::ceil(FromLitres(5.0, units.fuel) * 100 - 1e-9) / 100;
        return Reject(db, "Tank Size must be " + PlainFixed(6, 2, least, ".") + " to 999.99", Ok,
                      SetupBox::Edit1);
    }
    double costHigh = 0;
    if (!ReadBox(entry.costHigh, costHigh)) {
        return Reject(db, "Error in Maximum Fuel Cost.", NumericError, SetupBox::Edit3);
    }
    double costLow = 0;
    if (!ReadBox(entry.costLow, costLow)) {
        return Reject(db, "Error in Minimum Fuel Cost.", NumericError, SetupBox::Edit4);
    }
    // Equal limits pass, here and for the economy below.
    if (costHigh < costLow) {
        return Reject(db, "Max Fuel Cost Must be Greater Than Min.", Ok, SetupBox::Edit3);
    }
    // The economy limits are named in the unit they are typed in ("MPG" by default).
    const std::string economy = EconomyShort(units.economy);
    double mpgHigh = 0;
    if (!ReadBox(entry.mpgHigh, mpgHigh)) {
        return Reject(db, ("Error in Maximum " + economy + "."), NumericError, SetupBox::Edit5);
    }
    double mpgLow = 0;
    if (!ReadBox(entry.mpgLow, mpgLow)) {
        return Reject(db, ("Error in Minimum " + economy + "."), NumericError, SetupBox::Edit6);
    }
    if (mpgHigh < mpgLow) {
        return Reject(db, ("Max " + economy + " Must be Greater Than Min."), Ok, SetupBox::Edit5);
    }
    if (!entry.currency.empty() && !CurrencyTypeable(entry.currency)) {
        return Reject(db, "Error in Currency Symbol.", 1, SetupBox::CurrencyEdit);
    }
    if (db.Ui().AskYesNo("Do you want to Save changes ?.", 0) == "No") {
        return {SetupResult::Declined, SetupBox::None};
    }
    // Kept for two uses: to see whether anything changed, and to undo the changes if the write
    // fails.
    const HeaderRecord before = db.Header;
    HeaderRecord& h = db.Header;
    h.SetTotalsInKm(entry.totalsInKm ? 1 : 0);
    h.SetVehicleName(entry.vehicle);
    h.SetDefaultDistUnit(static_cast<uint16_t>(entry.distUnit));
    h.SetDefaultCostMode(static_cast<uint16_t>(entry.costMode));
    h.SetTankSize(tank);
    h.SetCostHigh(costHigh);
    h.SetCostLow(costLow);
    h.SetMpgHigh(mpgHigh);
    h.SetMpgLow(mpgLow);
    SetUnits(h, units);
    if (std::memcmp(before.Data(), h.Data(), RecordSize) == 0) {
        return {SetupResult::Saved, SetupBox::None}; // nothing changed: nothing to write
    }
    db.WriteRecord(0, h);
    if (!db.IoOk) {
        // h refers to db.Header itself, so this puts the header in memory back to its values from
        // before the save.
        h = before;
        return {SetupResult::Failed, SetupBox::None};
    }
    return {SetupResult::Saved, SetupBox::None};
}
