// milebook-cli import: adds the fill-ups of another fuel log's CSV export, all or nothing.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "garage/garageimport.h"
#include "import/importcore.h"
#include "maint/datedcopies.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cstdio>
#include <map>

namespace {

// The option that settles what the file leaves open, as the shell's advice after the reason.
std::string Advice(ImportQuestion question, const std::string& priceColumn = "price") {
    // Holds the opening quote, the name and the equals sign; the Price answer adds the field and
    // the closing quote, so a column named Total gives --column 'Total=cost'. The quotes keep a
    // name with blanks together as one shell word.
    const std::string column = "'" + EscapedText(priceColumn) + "=";
    switch (question) {
    case ImportQuestion::Columns:
        return " (--column NAME=FIELD names one; FIELD is one of " + std::string(ImportFieldNames) + ")";
    case ImportQuestion::Gallons:
        return ": say which with --gallons uk or --gallons us";
    case ImportQuestion::DateOrder:
        return ": say which with --date-order dmy|mdy|ymd";
    case ImportQuestion::Vehicle:
        return ": choose one with --vehicle NAME";
    case ImportQuestion::DistanceUnit:
        return ": say which with --distance miles or --distance km";
    case ImportQuestion::FuelUnit:
        return ": say which with --fuel litres, --fuel uk-gallons or --fuel us-gallons";
    case ImportQuestion::OtherVehicle:
        return ": to add them to this log all the same, name the file's vehicle with --vehicle NAME";
    case ImportQuestion::Price:
        return ": if it is the amount paid, say so with --column " + column +
               "cost'; if it is the price of a litre "
               "or gallon, with --column " +
               column + "price'";
    case ImportQuestion::NoCost:
        return ": to import it all the same, each fill-up at cost 0, give --no-cost";
    case ImportQuestion::AllPartial:
        return ": to read every row as a full fill-up, give --all-full";
    // No question gives an empty advice, so callers can append the result to the reason without
    // testing for it.
    case ImportQuestion::None:
        break;
    }
    return "";
}

// The exit status: 0 done, 1 refused or failed.
// `vehicle` is the vehicle of the list that the run works on (--vehicle before the command): the rows
// of a file of several vehicles that bear its name are the ones taken.
int CmdImport(Database& db, ConsoleSeam& seam, const std::string& file, const ImportOptions& options,
              bool dryRun, const std::string& vehicle) {
    // A dry run only reads: read-only, without the writer's lock, and nothing written at its close.
    if (dryRun ? !OpenReader(db) : !OpenWriter(db)) {
        return 1;
    }
    // Planning comes after the open, since the plan is made against the log's records, and
    // WriteImport below works from this same plan.
    ImportPlan plan = PlanImportFile(db, file, options);
    if ((plan.question == ImportQuestion::Vehicle || plan.question == ImportQuestion::OtherVehicle) &&
        options.vehicle.empty() && !vehicle.empty()) {
        // The file's question about its vehicle is answered with the vehicle the run works on, but
        // only when the command's own --vehicle is empty. The options are const, so a copy carries
        // the name and the whole plan is made again. If the second plan has a file error too, the
        // test below reports that one.
        ImportOptions named = options;
        named.vehicle = vehicle;
        plan = PlanImportFile(db, file, named);
    }
    // A file error stops the run before any summary is shown; errors in single rows are kept apart
    // in rowErrors and are reported after the summary.
    if (!plan.fileError.empty()) {
        std::fprintf(stderr, "milebook-cli: %s: %s%s; nothing imported\n", EscapedText(file).c_str(),
                     ControlsShown(plan.fileError).c_str(), Advice(plan.question, plan.priceColumn).c_str());
        db.CloseFile();
        return 1;
    }
    // The summary escapes the file's texts; the guard is for any that a message missed.
    std::fputs(ControlsShown(ImportSummary(plan), true).c_str(), stdout);
    // Flushed before anything goes to stderr, so that the summary comes first when both streams
    // end in the same place.
    std::fflush(stdout);
    int status = 0;
    // Refusal is tested before the dry run, so a dry run of a file with bad rows also ends with
    // status 1 and can serve as a check.
    if (plan.Refused()) {
        // Too many records takes precedence over row errors. Otherwise the count picks the
        // wording: 1 gives "1 row has an error", 3 gives "3 rows have errors".
        std::fprintf(stderr, "milebook-cli: nothing imported: %s\n",
                     plan.tooMany ? "the database would pass 65535 records"
                                  : (std::to_string(plan.rowErrors.size()) + " row" +
                                     (plan.rowErrors.size() == 1 ? " has an error" : "s have errors"))
                                        .c_str());
        // The status is noted instead of returned, so that the close at the end still runs.
        status = 1;
    } else if (dryRun) {
        std::printf("Dry run: nothing written.\n");
    } else if (plan.rows.empty()) {
        // Nothing new to add is no failure: the status stays 0.
        std::printf("No New Records to Import.\n");
    } else if (!WriteImport(
                   db, plan, [&db] { return db.CloseFile(); }, DatedCopyStage(db, "import"))) {
        status = 1;
    }
    // The import wrote its header with its records; the plan changes nothing else: nothing to write here,
    // so no later failure can follow its success message.
    const bool closed = db.CloseFile();
    // Three things must hold for status 0: no refusal or failed write, a close that succeeded, and
    // no failure noted by the seam.
    return status == 0 && closed && !seam.failed ? 0 : 1;
}

// Every vehicle of the file into its own vehicle of the list. The exit status.
int CmdImportAll(CliContext& ctx, const std::string& file, const ImportOptions& options, bool dryRun) {
    ConsoleSeam& seam = ctx.Seam();
    GarageFile garage(GarageFolder());
    AllVehiclesImport all(garage, AbsoluteFolder(ctx.folder), seam);
    // Set before Plan and Write. Each log's dated copy gets the same "import" label as in
    // CmdImport, but here the time is passed in by the caller of the function.
    all.SetKeepCopy([](Database& log, std::time_t at) { return DatedCopyStage(log, "import", at); });
    if (!all.Plan(file, options)) {
        // No price column is passed, so Advice falls back on its default name and a Price question
        // is answered with --column 'price=cost' or 'price=price'.
        std::fprintf(stderr, "milebook-cli: %s: %s%s; nothing imported\n", EscapedText(file).c_str(),
                     ControlsShown(all.Error()).c_str(), Advice(all.Question()).c_str());
        return 1;
    }
    std::fputs(ControlsShown(all.Summary(), true).c_str(), stdout);
    std::fflush(stdout);
    // One refused vehicle refuses the whole run, and this comes before the dry run test, so a dry
    // run reports it with status 1 as well.
    if (all.Refused()) {
        return Fail("nothing imported: the rows of a vehicle have errors or would not fit");
    }
    if (dryRun) {
        std::printf("Dry run: nothing written.\n");
        return 0;
    }
    // One change: before its commit point nothing is imported (exit 1); after it every vehicle's rows
    // are in (exit 0), and what is left for the next open is a warning.
    if (!all.Write()) {
        // A failed write may leave no error text; then no message is added here and the status
        // alone tells of it.
        if (!all.Error().empty()) {
            Fail(all.Error());
        }
        return 1;
    }
    if (!all.Warning().empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "milebook-cli: warning: %s\n", ControlsShown(all.Warning()).c_str());
        return 0;
    }
    return seam.failed ? 1 : 0;
}

} // namespace

void RegisterImport(CLI::App& app, CliContext& ctx) {
    struct ImportArgs {
        std::string file;
        bool dryRun = false;
        bool allVehicles = false;
        ImportOptions options;
    };
    // Shared between the option bindings, which the parser fills, and the action, which reads them
    // when the command runs; both happen after this function has returned.
    auto args = std::make_shared<ImportArgs>();
    CLI::App* command = AddCommand(
        app, ctx,
        "import FILE [--dry-run] [--column NAME=FIELD]... [--distance miles|km] "
        "[--fuel litres|uk-gallons|us-gallons] [--gallons uk|us] [--date-order dmy|mdy|ymd] [--no-cost] "
        "[--all-full] "
        "[--vehicle NAME | --all-vehicles]",
        {"add the fill-ups of a CSV file, all or none; --dry-run only", "shows what would be added;",
         "--all-vehicles takes each vehicle of the file into its own", "vehicle of the list"},
        [&ctx, args] {
            if (args->allVehicles) {
                // This is the --vehicle given before the command. The excludes() further down
                // covers only the command's own --vehicle, so this clash has to be caught here,
                // before any file is opened.
                if (!ctx.vehicle.empty()) {
                    throw UsageError{"import: --all-vehicles takes every vehicle; --vehicle names one"};
                }
                return CmdImportAll(ctx, args->file, args->options, args->dryRun);
            }
            return CmdImport(ctx.Db(), ctx.Seam(), args->file, args->options, args->dryRun, ctx.vehicle);
        });
    command->add_option("FILE", args->file, "the CSV file to read")->required();
    command->add_flag("--dry-run", args->dryRun, "show what would be added and write nothing");
    command
        ->add_option("--column", args->options.columns,
                     std::string("read column NAME as FIELD, one of ") + ImportFieldNames)
        ->type_name("NAME=FIELD")
        ->check(
            [](const std::string& text) {
                // An empty result accepts the text. "Litres=fuel" passes, while "Litres" and
                // "=fuel" are refused; whether the field name is a known one is not checked here.
                // front() is not reached for an empty text, because the search for '=' has already
                // failed.
                return text.find('=') == std::string::npos || text.front() == '='
                           ? "--column takes NAME=FIELD, not '" + text + "'"
                           : std::string();
            },
            "NAME=FIELD");
    // The map is both the list of accepted words and their meaning: CheckedTransformer refuses a
    // word it cannot find and stores the enum value for one it can. Without the option the field
    // keeps the default that ImportOptions gives it. The maps below work the same way.
    const std::map<std::string, GallonKind> gallons = {{"uk", GallonKind::Uk}, {"us", GallonKind::Us}};
    command->add_option("--gallons", args->options.gallons, "the fuel column is in UK or US gallons")
        ->type_name("uk|us")
        ->transform(CLI::CheckedTransformer(gallons));
    const std::map<std::string, DistanceChoice> distances = {{"miles", DistanceChoice::Miles},
                                                             {"km", DistanceChoice::Km}};
    command
        ->add_option("--distance", args->options.distance,
                     "the distances and odometer readings are in miles or km, where the file does not say")
        ->type_name("miles|km")
        ->transform(CLI::CheckedTransformer(distances));
    const std::map<std::string, FuelChoice> fuels = {{"litres", FuelChoice::Litres},
                                                     {"uk-gallons", FuelChoice::UkGallons},
                                                     {"us-gallons", FuelChoice::UsGallons}};
    command
        ->add_option("--fuel", args->options.fuel,
                     "the fuel is in litres, UK or US gallons, where the file does not say")
        ->type_name("litres|uk-gallons|us-gallons")
        ->transform(CLI::CheckedTransformer(fuels));
    const std::map<std::string, DateOrder> orders = {
        {"dmy", DateOrder::Dmy}, {"mdy", DateOrder::Mdy}, {"ymd", DateOrder::Ymd}};
    command
        ->add_option("--date-order", args->options.dateOrder,
                     "the order of the file's dates: day, month, year; month, day, year; or year, month, day")
        ->type_name("dmy|mdy|ymd")
        ->transform(CLI::CheckedTransformer(orders));
    command->add_flag("--no-cost", args->options.noCost,
                      "take a file with no cost or price column, each fill-up at cost 0");
    command->add_flag("--all-full", args->options.allFull,
                      "read every row as a full fill-up, whatever its full-tank mark says");
    // The pointer is kept because excludes() on --all-vehicles takes the option itself, so this
    // one must be added first. Giving both is then refused by the parser.
    CLI::Option* vehicle =
        command
            ->add_option(
                "--vehicle", args->options.vehicle,
                "take the rows of this vehicle from a file of several, or add them to a log of another")
            ->type_name("NAME");
    command
        ->add_flag("--all-vehicles", args->allVehicles,
                   "import each vehicle of the file into its own vehicle of the vehicle list, made when new")
        ->excludes(vehicle);
}
