// milebook-cli vehicles: the household's vehicles of the vehicle list; adding one, taking one off it.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/jsontext.h"
#include "cli/typedvalues.h"
#include "garage/garage.h"
#include "garage/newvehicle.h"
#include "maint/setupcore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/safetext.h"
#include "store/units.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Shared by the list, add and remove forms. The two App pointers are how the callback learns which
// subcommand was typed; name serves both, which works because at most one of them can be given.
struct VehiclesArgs {
    bool json = false;
    std::string name;
    std::string folder;
    std::string tank;
    CLI::App* add = nullptr;
    CLI::App* remove = nullptr;
};

// Walks the list once and builds either a JSON array or plain text; a vehicle whose log is missing
// or unreadable still gets its entry, with that status, and does not end the listing.
int ListVehicles(CliContext& ctx, bool json) {
    Garage garage;
    if (!LoadGarage(ctx, garage)) {
        return 1;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::string text;
    for (const Vehicle& v : garage.vehicles) {
        const VehicleSummary s = SummariseVehicle(v, true);
        if (json) {
            nlohmann::ordered_json j;
            j["name"] = v.name;
            j["folder"] = v.folder;
            j["status"] = s.status == VehicleStatus::Present      ? "present"
                          : s.status == VehicleStatus::NoDatabase ? "no database"
                          : s.status == VehicleStatus::Missing    ? "missing"
                                                                  : "unreadable";
            j["records"] = s.records;
            // JsonDate gives null when the date has no ISO text, so a reader of the JSON must
            // allow for null in both dates.
            j["first"] = JsonDate(s.firstDate);
            j["last"] = JsonDate(s.lastDate);
            j["milesPerGallon"] = s.milesPerGallon;
            j["lastUsed"] = v.name == garage.last;
            list.push_back(std::move(j));
            continue;
        }
        text += EscapedText(v.name) + (v.name == garage.last ? "  (last used)" : "") + "\n  " +
                EscapedText(v.folder) + "\n  " + VehicleStatusText(s);
        // Dates and mpg need at least one dated fill-up; a present log without one shows just its
        // status text.
        if (s.status == VehicleStatus::Present && s.firstDate != 0) {
            text += ", " + DateText(s.firstDate, 0) + " to " + DateText(s.lastDate, 0) + ", " +
                    PlainFixed(8, 2, s.milesPerGallon, ".") + " mpg";
        } else if (s.status == VehicleStatus::Unreadable && !s.problem.empty()) {
            text += ": " + s.problem;
        }
        text += "\n";
    }
    // An empty list is still valid JSON, printed as [], while the text form gives a hint on how to
    // add a vehicle.
    if (json) {
        text = JsonLine(list) + "\n";
    } else if (garage.vehicles.empty()) {
        text = "No vehicles listed yet; add one with: milebook-cli vehicles add NAME [DIR]\n";
    }
    std::fputs(ControlsShown(text, true).c_str(), stdout);
    return 0;
}

// Everything that can refuse the add is checked before AddNewVehicle is called. The order matters:
// the units of the current log must be known before the tank size is converted, and the list must
// be loaded before a folder is chosen.
int AddVehicle(CliContext& ctx, const std::string& name, const std::string& dir, const std::string& tank) {
    if (const std::string why = VehicleNameProblem(name); !why.empty()) {
        return Fail(why);
    }
    Garage garage;
    if (!LoadGarage(ctx, garage, true)) {
        return 1;
    }
    if (NameTaken(garage, name)) {
        return Fail("the vehicle list already has a vehicle named " + name);
    }
    // A vehicle added from the shell keeps the household's units and money, as New Vehicle does: the
    // new log takes those of the log this runs on (the tank typed in its fuel unit), or Milebook's own
    // when there is none.
    Units units;
    const std::string here = AbsoluteFolder(ctx.folder);
    struct stat hereStat {};
    // Tells a folder without a log from one whose log cannot be opened: the first leaves the
    // default units, the second stops the add, as its units would otherwise be replaced silently
    // by the defaults.
    if (stat((here + "/" + DatabaseFileName).c_str(), &hereStat) == 0) {
        Database db(here, ctx.Seam());
        if (!db.OpenForReading()) {
            return Fail(name + " has not been added; nothing has been changed");
        }
        units = UnitsOf(db.Header);
        db.CloseFile();
    }
    double tankSize = 0;
    if (!tank.empty()) {
        std::string error;
        // Only BoxAmount can fill error. Text that passes it but is no number, or is a number near
        // zero, leaves error empty and gets the message naming the unit; the order of the tests
        // also means ParseNumber sees only text BoxAmount has accepted.
        if (!BoxAmount("tank size", tank, Round48(SetupNumberLimit), 7, error) ||
            !ParseNumber(tank, tankSize) || IsNearZero(tankSize)) {
            const char* unit = units.fuel == FuelUnit::Litres      ? "litres"
                               : units.fuel == FuelUnit::UsGallons ? "US gallons"
                                                                   : "UK gallons";
            return Fail(error.empty() ? "tank size '" + tank + "' is not accepted: more than 0 " + unit
                                      : error);
        }
        // AddNewVehicle is handed litres whatever unit was typed. Without --tank the size stays 0.
        tankSize = ToLitres(tankSize, units.fuel);
    }
    // A new folder is placed by the first listed vehicle's, or by the folder run on while the list
    // is empty. A DIR that was given overrides this.
    const std::string beside =
        garage.vehicles.empty() ? AbsoluteFolder(ctx.folder) : garage.vehicles.front().folder;
    const std::string folder = dir.empty() ? NewVehicleFolder(beside, name, garage) : AbsoluteFolder(dir);
    // A seam for the new vehicle's folder, separate from ctx.Seam(), because ConsoleSeam names its
    // own folder when it advises on a database that does not exist.
    ConsoleSeam seam(folder);
    GarageFile list(GarageFolder());
    // The folder run on is the list's first vehicle only while there is no list: its log is read only
    // then, and one that cannot be read stops the add before anything is made.
    std::optional<Vehicle> first;
    if (list.Load().state == GarageState::Missing) {
        struct stat st {};
        first = FirstVehicle(ctx);
        // FirstVehicle gives nothing both when there is no log and when the log cannot be used. If
        // the file exists it is the second case, and the add stops; otherwise it goes on with
        // first empty.
        if (!first && stat((AbsoluteFolder(ctx.folder) + "/" + DatabaseFileName).c_str(), &st) == 0) {
            return Fail(name + " has not been added; nothing has been changed");
        }
    }
    const NewVehicleOutcome added = AddNewVehicle(list, {name, folder}, tankSize, first, seam, units);
    // When error is empty there is no text to add here, so just the status tells of the failure.
    if (!added.added) {
        return added.error.empty() ? 1 : Fail(added.error);
    }
    std::printf("%s added, with its data in %s%s\n", EscapedText(name).c_str(), EscapedText(folder).c_str(),
                added.newLog ? " (a new database)" : "");
    // An error beside a successful add is a warning, so the status stays 0. Standard output is
    // flushed first, so that the line saying the vehicle was added comes before the warning when
    // both streams go to one place.
    if (!added.error.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "milebook-cli: warning: %s\n", ControlsShown(added.error).c_str());
    }
    return 0;
}

// The change is made inside the function passed to Apply, which reports a refusal by returning its
// text; an empty string means the garage was edited. No data file is touched.
int RemoveVehicle(const std::string& name) {
    std::string folder;
    std::string listed;
    GarageFile list(GarageFolder());
    const std::string error = list.Apply([&](Garage& garage) -> std::string {
        const Vehicle* v = garage.Find(name);
        if (v == nullptr) {
            return "no vehicle named " + name + " in the vehicle list";
        }
        // Copied out before the erase, since v points into garage.vehicles and is no longer valid
        // after it; the copies are also needed for the message printed once Apply has returned.
        folder = v->folder;
        listed = v->name;
        // Otherwise the list would go on naming a vehicle it no longer holds as the last used.
        if (garage.last == listed) {
            garage.last.clear();
        }
        // Compares with the copy, not v->name: erase_if moves the later vehicles down while it
        // runs, so the name behind v could change halfway through.
        std::erase_if(garage.vehicles, [&](const Vehicle& x) { return x.name == listed; });
        return {};
    });
    if (!error.empty()) {
        return Fail(error);
    }
    std::printf("%s is off the vehicle list; its data stays in %s\n", EscapedText(listed).c_str(),
                EscapedText(folder).c_str());
    if (!list.Warning().empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "milebook-cli: warning: %s\n", ControlsShown(list.Warning()).c_str());
    }
    return 0;
}

} // namespace

void RegisterVehicles(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<VehiclesArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "vehicles [--json] | add NAME [DIR] [--tank SIZE] | remove NAME",
                   {"the vehicle list: each vehicle's folder, records, first and last",
                    "fill-up and lifetime mpg; add a vehicle (a new folder beside the",
                    "first one unless DIR is given), or take one off the list (its data", "stays)"},
                   [&ctx, args] {
                       // The callback runs after parsing, by which time add and remove have been
                       // set further down; both must be set before the app parses, or this would
                       // follow a null pointer.
                       if (args->add->parsed()) {
                           return AddVehicle(ctx, args->name, args->folder, args->tank);
                       }
                       if (args->remove->parsed()) {
                           return RemoveVehicle(args->name);
                       }
                       return ListVehicles(ctx, args->json);
                   });
    command->add_flag("--json", args->json, "write JSON");
    args->add = command->add_subcommand("add", "add a vehicle to the list");
    args->add->add_option("NAME", args->name, "the vehicle's name")->required();
    args->add->add_option("DIR", args->folder, "its data folder (made when missing)");
    args->add
        ->add_option("--tank", args->tank,
                     "the tank size of a new vehicle, in the fuel unit of the log run on")
        ->type_name("SIZE");
    args->remove = command->add_subcommand("remove", "take a vehicle off the list; its data stays");
    args->remove->add_option("NAME", args->name, "the vehicle's name")->required();
    // None means list the vehicles, and a second subcommand is refused, so add and remove never
    // both write to args->name.
    command->require_subcommand(0, 1);
}
