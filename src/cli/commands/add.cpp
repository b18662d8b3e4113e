// milebook-cli add: stores a fill-up as the calculator's Add does, with its date and notes.
#include "calc/calccore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/tripargs.h"
#include "cli/typedvalues.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"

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
        if (!TypedAmount(name, text, error)) {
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
    CalcEntry entry;
    CalcWorking working;
    if (!Calculate(args.trip, db.Header, seam, entry, working, error)) {
        return error.empty() ? 1 : Fail(error);
    }
    if (IsNearZero(working.TripCost)) {
        std::fprintf(stderr, "milebook-cli: stored as invalid: the fuel cost is zero\n");
    }
    // The whole record, date and notes included, goes to the file in one write.
    const int n = AddTrip(working, entry.distanceText, entry.distUnit, entry.costMode, db, seam,
                          [&date, &notes](TripRecord& record) {
                              if (date) {
                                  record.SetEntryDate(*date);
                              }
                              for (size_t i = 0; i < notes.size(); ++i) {
                                  record.SetNote(static_cast<int>(i) + 1, notes[i]);
                              }
                          });
    if (n == 0) {
        // The record's own write failed (a partial one is cut off again, or never read), or the log is full.
        db.CloseFile();
        return Fail("the fill-up has not been stored; nothing has been changed");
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
    return 0;
}

} // namespace

void RegisterAdd(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<AddArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "add DIST FUEL COST [--km] [--per-litre] [--date DDMMYY] [--note TEXT]...",
                   {"store a fill-up (up to three notes); prints its record number"},
                   [&ctx, args] { return CmdAdd(ctx, *args); });
    AddTripArgs(command, args->trip);
    command->add_option("--date", args->date, "entry date (default: today)")->type_name("DDMMYY");
    command->add_option("--note", args->notes, "a note line; up to three")->allow_extra_args(false);
}
