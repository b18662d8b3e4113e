// The commands that correct a stored record, as the browser and its amend dialog do: amend, mark and note.
// Each reads the record, changes it completely in memory, and writes it back once, with today's date as
// its amend date, like a save in the browser.
#include "browse/amendingcore.h"
#include "browse/dataunitcore.h"
#include "calc/calccore.h"
#include "cli/cliapp.h"
#include "cli/clicommands.h"
#include "cli/consoleseam.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace {

// Opens the database, reads record N into the buffer, lets `change` complete it (false: refused, already
// said) and writes it back with today's amend date. The exit status.
int ChangeRecord(CliContext& ctx, const std::string& number, const std::function<bool(TripRecord&)>& change) {
    Database& db = ctx.Db();
    ConsoleSeam& seam = ctx.Seam();
    if (!OpenWriter(db)) {
        return 1;
    }
    const std::optional<int> wanted = RecordInFile(db, number);
    if (!wanted) {
        return 1;
    }
    const int n = *wanted;
    // A reference to the database's own buffer, so change works on it in place. When change
    // refuses, the buffer may be partly altered, but WriteRecord is not reached.
    TripRecord& record = db.RecordBuffer;
    db.ReadRecord(n, record);
    if (!db.IoOk) {
        return 1;
    }
    if (!change(record)) {
        return 1;
    }
    // Set after change has accepted, so the stamp goes only with a record that is about to be
    // written.
    record.SetAmendDate(TodayDate(seam.Today()));
    db.WriteRecord(n, record);
    db.CloseDatabase();
    // IoOk is read after the close, so that a failure in either the write or the close gives
    // status 1. seam.failed adds any refusal or error box shown on the way.
    return db.IoOk && !seam.failed ? 0 : 1;
}

// A number as the amend dialog's boxes admit it: key by key within 9999.99, at most eight characters.
bool AmendAmount(const std::string& option, const std::string& text, std::string& error) {
    return BoxAmount(option, text, EntryLimit, 8, error);
}

// The figures stay as typed text until Amend checks them. An empty string means not given, so an
// option passed with an empty value leaves that figure as it is.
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
    // A locked record is refused before any option is looked at. Code 0 makes this a warning that
    // does not raise the seam's failed flag, so the returned false is what gives the command
    // status 1.
    if (AmendLocked(record)) {
        seam.ShowInfo("Invalid Records Cannot be Amended", 0);
        return false;
    }
    std::string error;
    // The pairs refer to the strings in args without copying them. The first figure refused ends
    // the check, and the record has not been touched by then.
    for (const auto& [option, text] :
         {std::pair<const char*, const std::string&>{"--distance", args.distance},
          {"--litres", args.litres},
          {"--cost", args.cost}}) {
        if (!text.empty() && !AmendAmount(option, text, error)) {
            Fail(error);
            return false;
        }
    }
    // Without --date the record's own date is turned into text and read back, so both cases pass
    // the same test. A record that has no date fails it, and the message then asks for --date.
    const std::string dateText = args.date.empty() ? DateEntryText(record.EntryDate()) : args.date;
    const std::optional<DateWord> date = SixDigits(dateText) ? ReadAmendDate(dateText) : std::nullopt;
    if (!date) {
        Fail("Invalid Date Entry: " + (args.date.empty()
                                           ? "the record has no date; give one with --date DDMMYY"
                                           : "--date " + args.date + " is not a date typed as DDMMYY"));
        return false;
    }
    // A figure not given goes through text with two decimals and is read again, so it comes back
    // as the box would show it and not with its full stored precision. Text that cannot be read
    // counts as 0, which the test below refuses for distance and fuel.
    auto read = [](const std::string& text, double current) {
        return ReadAmendNumber(text.empty() ? FixedDigits(6, 2, current, ".") : text, ".").value_or(0);
    };
    AmendValues values;
    values.date = *date;
    values.distance = read(args.distance, record.Distance());
    values.fuel = read(args.litres, record.FuelLitres());
    values.cost = read(args.cost, record.FuelCost());
    // The unit is 1 for kilometres and 0 for miles, and without a flag the record keeps its own.
    // The distance is not converted here: --km alone on a record of 100 miles passes on 100 with
    // unit 1.
    values.unit = args.km ? 1 : args.miles ? 0 : record.DistUnit();
    // Tests the values after the current ones have been filled in, so a zero already in the record
    // is refused as well as a typed one. When both are zero, the message names the distance.
    if (IsNearZero(values.distance) || IsNearZero(values.fuel)) {
        Fail(std::string(IsNearZero(values.distance) ? "the distance" : "the fuel") +
             " would be zero: This Record is VALID Data. Zero Values are NOT Valid.");
        return false;
    }
    // A zero cost is accepted, unlike a zero distance or fuel. The line is only a warning and
    // leaves the exit status alone.
    if (IsNearZero(values.cost)) {
        std::fprintf(stderr, "milebook-cli: the fuel cost is now zero\n");
    }
    ApplyAmend(record, values);
    return true;
}

// invalid and garbage may be set together; clear stands alone, which the option rules in
// RegisterMark enforce.
struct MarkArgs {
    std::string number;
    bool invalid = false;
    bool garbage = false;
    bool clear = false;
};

// line is 0 only until the parser fills it; the range check on LINE admits 1 to 3, so SetNote gets
// no other number.
struct NoteArgs {
    std::string number;
    int line = 0;
    std::string text;
};

} // namespace

void RegisterAmend(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<AmendArgs>();
    CLI::App* command = AddCommand(
        app, ctx, "amend N [--date DDMMYY] [--distance X] [--litres X] [--cost X] [--km | --miles]",
        {"change a valid record's date, figures or unit, all or nothing;", "what is not given stays"},
        [&ctx, args] {
            // The inner lambda holds its own copy of the shared pointer and adds the seam, which
            // fits Amend to the one-argument function that ChangeRecord calls.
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
    // Giving both flags is refused while parsing, so the order in which Amend tests them does not
    // have to settle a conflict.
    km->excludes(miles);
    miles->excludes(km);
}

void RegisterMark(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<MarkArgs>();
    CLI::App* command = AddCommand(app, ctx, "mark N --invalid | --garbage | --clear",
                                   {"mark record N invalid (left out of averages and exports) or",
                                    "garbage (dropped by rebuild "
                                    "--delete-garbage), or clear "
                                    "both marks"},
                                   [&ctx, args] {
                                       // Checked before the database is opened. Without it a bare
                                       // mark N would change no mark and still write the record
                                       // back with a new amend date.
                                       if (!args->invalid && !args->garbage && !args->clear) {
                                           throw UsageError{"mark: give --invalid, --garbage or --clear"};
                                       }
                                       // Only the marks named are changed: --invalid on a record
                                       // already marked garbage leaves the garbage mark set, and
                                       // both flags together set both.
                                       return ChangeRecord(ctx, args->number, [args](TripRecord& record) {
                                           if (args->clear) {
                                               record.SetInvalidFlag(0);
                                               record.SetGarbageFlag(0);
                                           }
                                           if (args->invalid) {
                                               record.SetInvalidFlag(1);
                                           }
                                           if (args->garbage) {
                                               record.SetGarbageFlag(1);
                                           }
                                           return true;
                                       });
                                   });
    AddRecordNumber(command, args->number);
    CLI::Option* invalid = command->add_flag("--invalid", args->invalid, "mark the record invalid");
    CLI::Option* garbage = command->add_flag("--garbage", args->garbage, "mark the record garbage");
    CLI::Option* clear = command->add_flag("--clear", args->clear, "clear both marks");
    // excludes returns the option it was called on, so both exclusions in the chain belong to
    // clear.
    clear->excludes(invalid)->excludes(garbage);
    invalid->excludes(clear);
    garbage->excludes(clear);
}

void RegisterNote(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<NoteArgs>();
    CLI::App* command = AddCommand(
        app, ctx, "note N LINE TEXT", {"set note line LINE (1 to 3) of record N; an empty TEXT clears it"},
        [&ctx, args] {
            // The text is converted and measured before the database is opened, so a note that
            // does not fit touches nothing.
            std::string stored;
            if (!Utf8ToCp1252(args->text, stored)) {
                return Fail("note '" + args->text + "' holds a character that Milebook.dbf cannot store");
            }
            // The limit applies to the converted text, which has one byte for each character. A
            // pound sign takes two bytes in UTF-8 but one here, so 60 of them still fit.
            if (stored.size() > TripRecord::NoteCapacity) {
                return Fail("note '" + args->text + "' is longer than 60 characters");
            }
            return ChangeRecord(ctx, args->number, [args, stored](TripRecord& record) {
                record.SetNote(args->line, stored);
                return true;
            });
        });
    AddRecordNumber(command, args->number);
    command->add_option("LINE", args->line, "note line, 1 to 3")->required()->check(CLI::Range(1, 3));
    // Required even though an empty text is allowed: clearing a line takes an explicit "", so a
    // forgotten TEXT is an error and does not wipe the note.
    command->add_option("TEXT", args->text, "the note; empty clears the line")->required();
}
