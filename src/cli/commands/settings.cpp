// milebook-cli settings: prints the settings dialog's values, or changes them as its OK does.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/jsontext.h"
#include "maint/setupcore.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/safetext.h"
#include "store/units.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Prints the log's settings as text or JSON, or changes them from NAME=VALUE words. CmdSettings
// splits the words into pairs and runs ApplyChanges twice: on a scratch entry, to refuse bad input
// before the log is opened, and then on an entry filled from the header. Limits that the line does
// not name are then converted to the chosen units, and SaveSetup takes the finished entry. Numbers
// travel as the text of the dialog's boxes up to that point.
struct SettingsArgs {
    std::vector<std::string> pairs;
    bool json = false;
};

// The ordered JSON type keeps the keys in the order they are assigned here. Stored texts are
// Windows-1252 and become UTF-8, which JSON needs. The tank size goes out in litres as the header
// holds it, while the text form in PrintSettings converts it to the log's fuel unit.
nlohmann::ordered_json SettingsJson(const HeaderRecord& h, int records) {
    nlohmann::ordered_json j;
    j["vehicle"] = Cp1252ToUtf8(h.VehicleName());
    j["tankSize"] = h.TankSize();
    j["mpgHigh"] = h.MpgHigh();
    j["mpgLow"] = h.MpgLow();
    j["costHigh"] = h.CostHigh();
    j["costLow"] = h.CostLow();
    j["distUnit"] = h.DefaultDistUnit() != 0 ? "km" : "miles";
    j["costMode"] = h.DefaultCostMode() != 0 ? "per-litre" : "total";
    j["totalsInKm"] = h.TotalsInKm() != 0;
    const Units units = UnitsOf(h);
    j["fuelUnit"] = FuelUnitKey(units.fuel);
    j["economy"] = EconomyKey(units.economy);
    j["currency"] = Cp1252ToUtf8(units.currency);
    j["lastBackupDate"] = JsonDate(h.LastBackupDate());
    j["currentRecord"] = h.CurrentRecord();
    j["records"] = records;
    return j;
}

void PrintSettings(const HeaderRecord& h, int records, bool json) {
    if (json) {
        std::printf("%s\n", JsonLine(SettingsJson(h, records)).c_str());
        return;
    }
    const std::string backup = DateText(h.LastBackupDate(), 0);
    const Units units = UnitsOf(h);
    // The arguments must stay in the order of the names in the format. With UK gallons chosen, a
    // stored tank of 45.46 litres prints as about 10.
    std::printf("vehicle=%s\ntank=%s\nmpg-high=%s\nmpg-low=%s\ncost-high=%s\ncost-low=%s\ndist-unit=%s\n"
                "cost-mode=%s\ntotals-in-km=%s\nfuel-unit=%s\neconomy=%s\ncurrency=%s\nlast-backup=%s\n"
                "current-record=%d\nrecords=%d\n",
                EscapedStored(h.VehicleName()).c_str(),
                PlainFixed(8, 2, FromLitres(h.TankSize(), units.fuel), ".").c_str(),
                PlainFixed(8, 2, h.MpgHigh(), ".").c_str(), PlainFixed(8, 2, h.MpgLow(), ".").c_str(),
                PlainFixed(8, 2, h.CostHigh(), ".").c_str(), PlainFixed(8, 2, h.CostLow(), ".").c_str(),
                h.DefaultDistUnit() != 0 ? "km" : "miles", h.DefaultCostMode() != 0 ? "per-litre" : "total",
                h.TotalsInKm() != 0 ? "yes" : "no", FuelUnitKey(units.fuel).c_str(),
                EconomyKey(units.economy).c_str(), EscapedStored(units.currency).c_str(), backup.c_str(),
                h.CurrentRecord(), records);
}

// Puts the typed values into the dialog's boxes: "" or why a value is refused. An unknown name or value
// is a slip on the line.
std::string ApplyChanges(SetupEntry& entry, const std::vector<std::pair<std::string, std::string>>& changes) {
    // Maps each numeric setting to its box in the caller's entry, so that the five share one check
    // and one assignment.
    const std::map<std::string, std::string*> numbers = {{"tank", &entry.tankSize},
                                                         {"mpg-high", &entry.mpgHigh},
                                                         {"mpg-low", &entry.mpgLow},
                                                         {"cost-high", &entry.costHigh},
                                                         {"cost-low", &entry.costLow}};
    // Pairs are applied in the order typed, so a repeated name ends with its last value: tank=40
    // tank=50 leaves 50. A refusal returns at once and leaves the earlier pairs in the entry, so
    // the caller must then drop it.
    for (const auto& [name, value] : changes) {
        if (const auto it = numbers.find(name); it != numbers.end()) {
            std::string box;
            for (char c : value) {
                // The value is replayed as if typed, each character judged against the text before
                // it: for 12.5 the point is tested against "12" and the 5 against "12.". An empty
                // value has no character to test and passes.
                if (!SetupKeyAccepts(box, c)) {
                    return (name + "=" + EscapedCut(value, 60) +
                            " is not accepted: digits and one point, at most 999.999");
                }
                box += c;
            }
            *it->second = value;
        } else if (name == "vehicle") {
            std::string stored;
            const std::string shown = "vehicle '" + EscapedCut(value, 60) + "'";
            if (const std::string control = FirstControl(value); !control.empty()) {
                return shown + " holds a control character (" + control +
                       "); a vehicle name is printable text; nothing was changed";
            }
            if (!Utf8ToCp1252(value, stored)) {
                return shown + " holds a character that Milebook.dbf cannot store";
            }
            // Measured after the conversion, so the limit counts stored bytes: an é takes two
            // bytes in the typed UTF-8 but one here.
            if (stored.size() > HeaderRecord::VehicleNameCapacity) {
                return shown + " is longer than 12 characters";
            }
            entry.vehicle = stored;
        } else if (name == "dist-unit" && (value == "miles" || value == "km")) {
            entry.distUnit = value == "km" ? 1 : 0;
        } else if (name == "cost-mode" && (value == "total" || value == "per-litre")) {
            entry.costMode = value == "per-litre" ? 1 : 0;
        } else if (name == "totals-in-km" && (value == "yes" || value == "no")) {
            entry.totalsInKm = value == "yes";
        } else if (FuelUnit fuel{}; name == "fuel-unit" && FuelUnitFromKey(value, fuel)) {
            // The unit declared in the condition is filled in by FuelUnitFromKey, and this line
            // runs only when the key was recognised.
            entry.fuelUnit = static_cast<int>(fuel);
        } else if (EconomyUnit economy{}; name == "economy" && EconomyFromKey(value, economy)) {
            entry.economyUnit = static_cast<int>(economy);
        } else if (name == "currency") {
            std::string stored;
            const std::string shown = "currency '" + EscapedCut(value, 60) + "'";
            if (!Utf8ToCp1252(value, stored)) {
                return shown + " holds a character that Milebook.dbf cannot store";
            }
            if (!CurrencyTypeable(stored)) {
                return shown + " is refused: one to three characters, no digit, blank, sign, point or comma";
            }
            // The pound sign is kept as an empty text, the same form CmdSettings uses when it
            // fills the entry from the header.
            entry.currency = stored == PoundSign ? std::string() : stored;
        } else {
            // A known name with a wrong value lands here too: dist-unit=mi fails its own branch
            // and falls through the chain. It is thrown as a usage error, unlike the refusals
            // above, which are returned as text.
            throw UsageError{"unknown setting or value: " + name + "=" + value};
        }
    }
    return {};
}

int CmdSettings(CliContext& ctx, const SettingsArgs& args) {
    std::vector<std::pair<std::string, std::string>> changes;
    for (const std::string& word : args.pairs) {
        // Only the first equals sign splits the word, so "a=b=c" gives the name "a" and the value
        // "b=c". "tank=" gives an empty value, while "=5" has no name and is refused.
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) {
            throw UsageError{"settings takes NAME=VALUE pairs, not '" + word + "'"};
        }
        changes.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    // Every name and value is checked before the log is opened: a slip takes no lock.
    SetupEntry scratch;
    if (const std::string refused = ApplyChanges(scratch, changes); !refused.empty()) {
        return Fail(refused);
    }
    Database& db = ctx.Db();
    if (changes.empty()) {
        if (!OpenReader(db)) {
            return 1;
        }
        PrintSettings(db.Header, db.LastRecordNumber(), args.json);
        return 0;
    }
    if (!OpenWriter(db)) {
        return 1;
    }
    const HeaderRecord& h = db.Header;
    // Kept from before the change, because the conversion further down needs the units the
    // header's figures are in.
    const Units unitsBefore = UnitsOf(h);
    SetupEntry entry;
    entry.tankSize = TankBoxText(h.TankSize(), unitsBefore.fuel);
    entry.vehicle = h.VehicleName();
    entry.costHigh = SetupNumberText(h.CostHigh());
    entry.costLow = SetupNumberText(h.CostLow());
    entry.mpgHigh = SetupNumberText(h.MpgHigh());
    entry.mpgLow = SetupNumberText(h.MpgLow());
    entry.totalsInKm = h.TotalsInKm() != 0;
    entry.distUnit = h.DefaultDistUnit() != 0 ? 1 : 0;
    entry.costMode = h.DefaultCostMode() != 0 ? 1 : 0;
    entry.fuelUnit = static_cast<int>(unitsBefore.fuel);
    entry.economyUnit = static_cast<int>(unitsBefore.economy);
    entry.currency = unitsBefore.currency == PoundSign ? std::string() : unitsBefore.currency;
    // Laid over the header's values, so a setting that the line does not name starts from what the
    // log holds.
    if (const std::string refused = ApplyChanges(entry, changes); !refused.empty()) {
        return Fail(refused);
    }
    // New units carry the limits with them, as the settings window does, unless this line names them.
    SetupEntry converted = entry;
    // The copy has the new units from the line, but its limits are put back to the header's
    // figures, so that ConvertLimitBoxes works from values in the old units and not from ones just
    // typed.
    converted.mpgHigh = SetupNumberText(h.MpgHigh());
    converted.mpgLow = SetupNumberText(h.MpgLow());
    converted.costHigh = SetupNumberText(h.CostHigh());
    converted.costLow = SetupNumberText(h.CostLow());
    converted.tankSize = TankBoxText(h.TankSize(), unitsBefore.fuel);
    ConvertLimitBoxes(converted, unitsBefore);
    auto named = [&changes](const char* name) {
        return std::any_of(changes.begin(), changes.end(), [name](const auto& c) { return c.first == name; });
    };
    // Each row pairs a setting's name with its box in the entry and its converted text. With
    // fuel-unit=uk-gallons tank=10 the tank is named and stays "10", read in the new unit; without
    // tank=10 the box takes the header's size converted to gallons.
    for (const auto& [name, box, value] : {std::tuple{"mpg-high", &entry.mpgHigh, &converted.mpgHigh},
                                           std::tuple{"mpg-low", &entry.mpgLow, &converted.mpgLow},
                                           std::tuple{"cost-high", &entry.costHigh, &converted.costHigh},
                                           std::tuple{"cost-low", &entry.costLow, &converted.costLow},
                                           std::tuple{"tank", &entry.tankSize, &converted.tankSize}}) {
        if (!named(name)) {
            *box = *value;
        }
    }
    // A copy, because h refers to db.Header itself and would follow any change SaveSetup makes
    // there.
    const HeaderRecord before = db.Header;
    const SetupOutcome outcome = SaveSetup(db, entry);
    if (outcome.result != SetupResult::Saved) {
        db.CloseFile();
        return Fail("the settings have not been written; nothing has been changed");
    }
    // Compares the whole header record byte by byte, so settings given again with their present
    // values end in a plain CloseFile.
    if (std::memcmp(before.Data(), db.Header.Data(), RecordSize) == 0) {
        return db.CloseFile() ? 0 : 1; // the values it already has: nothing is written
    }
    db.CloseDatabase();
    // IoOk is read after the close so that a failure there counts. By then the header may or may
    // not have reached the disk, so the message leaves that open and names the command that shows
    // it.
    return db.IoOk ? 0 : FailInDoubt("the settings", "`milebook-cli settings`");
}

} // namespace

void RegisterSettings(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<SettingsArgs>();
    CLI::App* command = AddCommand(app, ctx, "settings [--json] [NAME=VALUE ...]",
                                   {"print the settings, or change them; names: vehicle, tank,",
                                    "mpg-high, mpg-low, cost-high, cost-low, dist-unit (miles|km),",
                                    "cost-mode (total|per-litre), totals-in-km (yes|no),",
                                    "fuel-unit (litres|us-gallons|uk-gallons),",
                                    "economy (uk-mpg|us-mpg|l/100km|km/l), currency (a symbol)"},
                                   [&ctx, args] { return CmdSettings(ctx, *args); });
    // A positional list takes as many words as are typed. With none, the pairs stay empty and
    // CmdSettings prints the settings instead of changing them.
    command->add_option("NAME=VALUE", args->pairs, "settings to change");
    command->add_flag("--json", args->json, "write JSON");
}
