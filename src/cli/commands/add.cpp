// milebook-cli add: stores a fill-up as the calculator's Add does, with its date and notes.
#include "calc/calccore.h"
#include "calc/fillupcore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/tripargs.h"
#include "cli/typedvalues.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/typeddate.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct AddArgs {
    TripArgs trip;
    std::string date;
    std::vector<std::string> notes;
    bool partial = false;
    bool missed = false;
    bool odometer = false;
    bool yes = false;
};

int CmdAdd(CliContext& ctx, const AddArgs& args) {
    if (args.notes.size() > 3) {
        throw UsageError{"add takes at most three notes"};
    }
    std::string error;
    std::optional<DateWord> date;
    if (!args.date.empty()) {
        date = TypedDate("--date", args.date, error);
        if (!date) {
            return Fail(error);
        }
    }
    std::vector<std::string> notes;
    for (const std::string& note : args.notes) {
        std::string stored;
        if (!NoteToStore(note, stored, error)) {
            return Fail(error);
        }
        notes.push_back(stored);
    }
    // The window refuses these at Apply; a record of them would be no fill-up.
    for (const auto& [name, text] :
         {std::pair<const char*, const std::string&>{"distance", args.trip.distance},
          {"fuel", args.trip.fuel},
          {"cost", args.trip.cost}}) {
        double value = 0;
        if (!ParseNumber(text, value)) {
            return Fail(NotANumberMessage(text));
        }
        const bool reading = args.odometer && std::string_view(name) == "distance";
        if (reading && Round48(value) > Round48(OdometerLimit)) {
            return Fail("the odometer reading " + text + " is over 9999999; nothing was stored");
        }
        if (!reading && !TypedAmount(name, text, error)) {
            return Fail(error + "; nothing was stored");
        }
        if (std::string_view(name) != "cost" && IsNearZero(Round48(value))) {
            return Fail(std::string(name) + " " + text +
                        " is refused: it must be more than zero (0.009 at least); nothing was stored");
        }
    }
    Database& db = ctx.Db();
    ConsoleSeam& seam = ctx.Seam();
    if (!OpenWriter(db)) {
        return 1;
    }
    const HeaderRecord before = db.Header;
    FillUpKind kind;
    kind.date = date.value_or(0);
    kind.partial = args.partial;
    kind.missed = args.missed;
    kind.refuseDoubts = !args.yes;
    const DateStyle style = SystemDateStyle();
    CalcEntry entry;
    CalcWorking working;
    TripArgs trip = args.trip;
    if (args.odometer) {
        // The first number is the reading: the trip from the last one takes its place in the calculation,
        // unless it only starts the count.
        FillUpStateFile file;
        FillUpState now;
        std::string problem;
        if (!CurrentFillUpState(db, file, now, problem)) {
            db.CloseFile();
            return Fail(problem + "; nothing was stored");
        }
        double reading = 0;
        ParseNumber(trip.distance, reading);
        double tripDistance = 0;
        const ReadingUse use = TripFromReading(now.odometer, Round48(reading), trip.km ? 1 : 0, tripDistance);
        if (use == ReadingUse::First || use == ReadingUse::Lower) {
            CalcEntry readingOnly;
            readingOnly.distanceText = trip.distance;
            readingOnly.distUnit = trip.km ? 1 : 0;
            readingOnly.odometer = true;
            const AddEnd end = AddFillUp(CalcWorking{}, readingOnly, kind, db, seam, style);
            db.CloseFile();
            if (end.kind != AddEnd::Kind::ReadingKept) {
                return 1;
            }
            std::fprintf(stderr, "milebook-cli: %s; nothing was added to the log\n", end.line.c_str());
            return 0;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", use == ReadingUse::Trip ? tripDistance : 0.0);
        trip.distance = text;
    }
    if (!Calculate(trip, db.Header, seam, entry, working, error)) {
        db.CloseFile();
        return error.empty() ? 1 : Fail(error);
    }
    if (IsNearZero(working.TripCost)) {
        std::fprintf(stderr, "milebook-cli: stored as invalid: the fuel cost is zero\n");
    }
    entry.distanceText = args.trip.distance;
    entry.odometer = args.odometer;
    // The whole record, date and notes included, goes to the file in one write.
    const AddEnd end = AddFillUp(working, entry, kind, db, seam, style, [&notes](TripRecord& record) {
        for (size_t i = 0; i < notes.size(); ++i) {
            record.SetNote(static_cast<int>(i) + 1, notes[i]);
        }
    });
    if (end.kind == AddEnd::Kind::Held || end.kind == AddEnd::Kind::ReadingKept) {
        db.CloseFile();
        std::fprintf(stderr, "milebook-cli: %s; nothing was added to the log\n", end.line.c_str());
        return 0;
    }
    const int n = end.record;
    if (n == 0) {
        // Refused (said already), or a read or the record's own write failed (a partial record is cut off
        // again, or never read): see StoreFillUp.
        db.CloseFile();
        return 1;
    }
    // The record is flushed before the header that counts it. When a step fails the record is taken back
    // off, so that adding it again makes no duplicate; when even that fails, a record that was flushed
    // stays and the next open counts it (the header is behind): the fill-up is stored. One whose flush
    // failed may or may not have reached the disk, and the user is told to look.
    const std::string look = "`milebook-cli show " + std::to_string(n) + "`";
    if (!db.SaveHeader()) {
        // A disk that refused the header (full, read-only) still holds the flushed record; one that failed
        // (an I/O error) may have lost whatever it said it kept.
        const bool flushed = db.RecordsFlushed() && db.LastError() != EIO;
        const Database::TakenBack takenBack = db.TakeBackRecord(n, before);
        db.CloseFile();
        if (takenBack == Database::TakenBack::Yes) {
            return Fail("the fill-up has not been stored; " + db.PathOf(DatabaseFileName) + " is as it was");
        }
        if (takenBack == Database::TakenBack::No && flushed) {
            std::printf("%d\n", n);
            std::fflush(stdout);
            std::fprintf(
                stderr,
                "milebook-cli: warning: the fill-up is stored as record %d, but the header could not "
                "be brought up to date (the next open counts the record); do not add it again\n",
                n);
            return 0;
        }
        return FailInDoubt("the fill-up", look + " (record " + std::to_string(n) + ")");
    }
    if (!db.CloseFile() || seam.failed) {
        return Fail("the fill-up is stored as record " + std::to_string(n) +
                    ", but closing the file failed; look with " + look + " before adding it again");
    }
    std::printf("%d\n", n);
    // A plain add says nothing more than its number; one that merged, marked or counted says what it did.
    if (args.missed || args.odometer || end.line.find("merged") != std::string::npos) {
        std::fprintf(stderr, "milebook-cli: %s\n", end.line.c_str());
    }
    return 0;
}

// An add that failed at a file transfer before it wrote anything (a read of the log, the record's own
// write) says that nothing has changed; every later failure says which side it ended on itself.
int StoreFillUp(CliContext& ctx, const AddArgs& args) {
    const int status = CmdAdd(ctx, args);
    if (status == 1 && ctx.Seam().fileError && !ctx.Db().WroteChanges()) {
        return Fail("the fill-up has not been stored; nothing has been changed");
    }
    return status;
}

} // namespace

void RegisterAdd(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<AddArgs>();
    CLI::App* command = AddCommand(
        app, ctx,
        "add DIST FUEL COST [--km] [--per-litre] [--date DATE] [--partial] [--missed] [--odometer] "
        "[--yes] [--note TEXT]...",
        {"store a fill-up (up to three notes); prints its record number",
         "a partial fill-up is held and merged into the next full one"},
        [&ctx, args] { return StoreFillUp(ctx, *args); });
    AddTripArgs(command, args->trip);
    command->add_option("--date", args->date, "date of the fill-up (default: today)")->type_name("DATE");
    command->add_flag("--partial", args->partial, "not filled to the brim: held for the next full fill-up");
    command->add_flag("--missed", args->missed, "a fill-up before this one was not logged");
    command->add_flag("--odometer", args->odometer, "DIST is the odometer reading, not the trip");
    command->add_flag("--yes", args->yes,
                      "store it although the date is in the future or far from the others, the reading is "
                      "lower than the last, or the same fill-up is stored already");
    command->add_option("--note", args->notes, "a note line; up to three")->allow_extra_args(false);
}
