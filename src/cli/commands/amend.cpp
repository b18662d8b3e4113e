// milebook-cli amend: changes a valid record's date, figures or unit as the amend dialog's Change does,
// all or nothing.
#include "browse/amendingcore.h"
#include "browse/dataunitcore.h"
#include "calc/calccore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/typedvalues.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/typeddate.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// A number as the amend dialog's boxes admit it: key by key within 9999.99, at most eight characters.
bool AmendAmount(const std::string& option, const std::string& text, std::string& error) {
    // The limit of eight characters applies to the typed text and EntryLimit to its value; figures
    // taken from the record itself do not pass through here.
    return BoxAmount(option, text, EntryLimit, 8, error);
}

// The figures stay as typed text so that an empty string can mean "not given", while "0" still
// counts as a value the user asked for.
struct AmendArgs {
    std::string number;
    std::string date;
    std::string distance;
    std::string litres;
    std::string cost;
    bool km = false;
    bool miles = false;
};

// The dialog's Change: every box is checked before anything is changed. A value not given is the box
// as the dialog fills it, the current value's text.
bool Amend(const AmendArgs& args, TripRecord& record, ConsoleSeam& seam) {
    // This comes before the options are looked at, so a locked record is refused whatever was
    // typed.
    if (AmendLocked(record)) {
        seam.ShowInfo("Invalid Records Cannot be Amended", 0);
        return false;
    }
    std::string error;
    for (const auto& [option, text] :
         {std::pair<const char*, const std::string&>{"--distance", args.distance},
          {"--litres", args.litres},
          {"--cost", args.cost}}) {
        // An empty text is skipped, since the record's own value stands in for it later. The first
        // bad value ends the command, and the record is still untouched.
        if (!text.empty() && !AmendAmount(option, text, error)) {
            Fail(error);
            return false;
        }
    }
    std::optional<DateWord> date;
    std::string why;
    if (args.date.empty()) {
        // The record's own date serves only when it is a real date from 1 January 2000 on. For a
        // record dated in 1999, changing just the cost is refused until --date is given too.
        if (IsCalendarDate(record.EntryDate()) && record.EntryDate() >= PackDate(2000, 1, 1)) {
            date = record.EntryDate();
        }
    } else if (DateWord typed = 0; ParseTypedDate(args.date, SystemDateStyle(), typed, why)) {
        date = typed;
    }
    if (!date) {
        Fail("Invalid Date Entry: " + (args.date.empty() ? "the record has no date; give one with --date DATE"
                                                         : "--date " + args.date + ": " + why));
        return false;
    }
    // A current value is turned into text and read back, so typed and kept figures go through the
    // same reader. Text that cannot be read becomes 0, which the zero test below refuses for
    // distance and fuel.
    auto read = [](const std::string& text, double current) {
        return ReadAmendNumber(text.empty() ? PlainFixed(6, 2, current, ".") : text, ".").value_or(0);
    };
    AmendValues values;
    values.date = *date;
    values.distance = read(args.distance, record.Distance());
    values.fuel = read(args.litres, record.FuelLitres());
    values.cost = read(args.cost, record.FuelCost());
    // 1 is kilometres and 0 is miles. The number is not converted here: a distance of 100 amended
    // with --km alone is passed on as 100 with unit 1.
    values.unit = args.km ? 1 : args.miles ? 0 : record.DistUnit();
    // When both are zero, the message names the distance only.
    if (IsNearZero(values.distance) || IsNearZero(values.fuel)) {
        Fail(std::string(IsNearZero(values.distance) ? "the distance" : "the fuel") +
             " would be zero: This Record is VALID Data. Zero Values are NOT Valid.");
        return false;
    }
    // Unlike distance and fuel, a zero cost is let through with a notice.
    if (IsNearZero(values.cost)) {
        std::fprintf(stderr, "milebook-cli: the fuel cost is now zero\n");
    }
    // The record is first touched here, after every check, so each earlier return leaves it as it
    // was read.
    ApplyAmend(record, values);
    return true;
}

} // namespace

void RegisterAmend(CLI::App& app, CliContext& ctx) {
    // The options write into this object when the command line is parsed, after this function has
    // returned; the callback's copy of the pointer keeps it alive until then.
    auto args = std::make_shared<AmendArgs>();
    CLI::App* command = AddCommand(
        app, ctx, "amend N [--date DDMMYY] [--distance X] [--litres X] [--cost X] [--km | --miles]",
        {"change a valid record's date, figures or unit, all or nothing;", "what is not given stays"},
        [&ctx, args] {
            // Amend only alters the record in memory; its result tells ChangeRecord whether to
            // write it back.
            return ChangeRecord(ctx, args->number, [&ctx, args](TripRecord& record) {
                return Amend(*args, record, ctx.Seam());
            });
        });
    AddRecordNumber(command, args->number);
    command->add_option("--date", args->date, "entry date")->type_name("DDMMYY");
    command->add_option("--distance", args->distance, "trip distance, in the record's unit")->type_name("X");
    command->add_option("--litres", args->litres, "fuel used, in litres")->type_name("X");
    command->add_option("--cost", args->cost, "total fuel cost, in pounds")->type_name("X");
    CLI::Option* km = command->add_flag("--km", args->km, "the distance is in kilometres");
    CLI::Option* miles = command->add_flag("--miles", args->miles, "the distance is in miles");
    // With both flags given, parsing fails before the callback runs, so Amend never has to choose
    // between them.
    km->excludes(miles);
    miles->excludes(km);
}
