/*
 * Turns the typed arguments of the commands into checked values and runs the shared steps on them.
 * The texts are bound to the caller's structs while the line is read and checked only when a
 * command runs, before the calculation or the opening of the database that uses them. Checks
 * return false with a reason in `error` for the caller to print, while the helpers that open the
 * database report for themselves. ChangeRecord and FinishMaintenance close the database they
 * worked on; RunAverages leaves it open for its caller.
 */
#include "cli/commandparts.h"

#include "calc/calccore.h"
#include "cli/cliapp.h"
#include "cli/consoleseam.h"
#include "maint/maintcounts.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <cstdio>
#include <optional>

// The options write straight into `trip`, so it must stay alive until the line has been parsed.
// The numbers are kept as text because the later checks work on what was typed.
void AddTripArgs(CLI::App* command, TripArgs& trip) {
    command->add_option("DIST", trip.distance, "trip distance, in miles (or kilometres with --km)")
        ->required();
    command->add_option("FUEL", trip.fuel, "fuel used, in litres")->required();
    command->add_option("COST", trip.cost, "fuel cost in pounds: the total (or per litre with --per-litre)")
        ->required();
    command->add_flag("--km", trip.km, "the distance is in kilometres");
    command->add_flag("--per-litre", trip.perLitre, "the cost is the price per litre");
}

bool TypedAmount(const std::string& name, const std::string& text, std::string& error) {
    // Limit and length differ from those of amend, which passes EntryLimit unrounded and allows
    // eight characters.
    return BoxAmount(name, text, Round48(EntryLimit), 7, error);
}

bool Calculate(const TripArgs& trip, const HeaderRecord& header, ConsoleSeam& seam, CalcEntry& entry,
               CalcWorking& working, std::string& error) {
    // Stops at the first refused number, so `error` names one box; `entry` is still untouched
    // then.
    if (!TypedAmount("distance", trip.distance, error) || !TypedAmount("fuel", trip.fuel, error) ||
        !TypedAmount("cost", trip.cost, error)) {
        return false;
    }
    entry.distanceText = trip.distance;
    entry.fuelText = trip.fuel;
    entry.costText = trip.cost;
    entry.distUnit = trip.km ? 1 : 0;
    entry.costMode = trip.perLitre ? 1 : 0;
    const ApplyOutcome outcome = ApplyTrip(entry, working, header, seam);
    // Shown whether or not the Apply completed, so a run that stopped has given its warnings
    // before false is returned.
    ShowWarnings(outcome, seam);
    return outcome.complete;
}

void AddRangeArgs(CLI::App* command, RangeArgs& range) {
    command->add_option("--from", range.from, "first date of the range")->type_name("DDMMYY");
    command->add_option("--to", range.to, "last date of the range")->type_name("DDMMYY");
}

bool RangeDates(const RangeArgs& range, DateWord& from, DateWord& to, std::string& error) {
    // Both bounds start open, from the lowest to the highest 16-bit value. With only --from given,
    // `to` stays 0xFFFF. The order of the two is not compared here.
    from = 0;
    to = 0xFFFF;
    if (!range.from.empty()) {
        const auto d = TypedDate("--from", range.from, error);
        if (!d) {
            return false;
        }
        from = *d;
    }
    if (!range.to.empty()) {
        const auto d = TypedDate("--to", range.to, error);
        if (!d) {
            return false;
        }
        to = *d;
    }
    return true;
}

bool RunAverages(Database& db, const RangeArgs& range, AverageRun& run) {
    std::string error;
    DateWord from = 0;
    DateWord to = 0;
    // The date words serve only as a check, made before the database is opened; ApplyAverages
    // below is given the typed texts and reads them itself.
    if (!RangeDates(range, from, to, error)) {
        Fail(error);
        return false;
    }
    if (!OpenReader(db)) {
        return false;
    }
    ApplyDisplay display;
    // The callbacks hold `run` by reference and keep the texts the Apply would put in its date
    // boxes.
    display.ShowFrom = [&run](const std::string& text) { run.fromText = text; };
    display.ShowTo = [&run](const std::string& text) { run.toText = text; };
    return ApplyAverages(db, run.state, range.from, range.to, display) == ApplyEnd::Done;
}

bool NoteToStore(const std::string& note, std::string& stored, std::string& error) {
    // Converted first, because the length counts stored bytes: sixty times "é" is 120 bytes in
    // UTF-8 but 60 in Windows-1252, and so fits.
    if (!Utf8ToCp1252(note, stored)) {
        error = "note '" + note + "' holds a character that Milebook.dbf cannot store";
        return false;
    }
    if (stored.size() > TripRecord::NoteCapacity) {
        error = "note '" + note + "' is longer than 60 characters";
        return false;
    }
    return true;
}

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
    // `change` edits the database's own record buffer in place; when it refuses, the buffer is not
    // written and the file keeps the old record.
    TripRecord& record = db.RecordBuffer;
    db.ReadRecord(n, record);
    if (!db.IoOk) {
        return 1;
    }
    if (!change(record)) {
        return 1;
    }
    // Set after `change` has agreed, so a refused change gets no new amend date.
    record.SetAmendDate(TodayDate(seam.Today()));
    db.WriteRecord(n, record);
    db.CloseDatabase();
    // Read after the close, so that a failure in closing also counts.
    return db.IoOk && !seam.failed ? 0 : 1;
}

void PrintCounts(const MaintCounts& counts, bool all) {
    std::printf("Old Records: %lld\n", counts.oldRecords);
    if (all) {
        std::printf("New Records: %lld\nGarbage: %lld\n", counts.newRecords, counts.garbage);
    }
}

int FinishMaintenance(Database& db, bool done) {
    // The close comes first and regardless of `done`, since IoOk has to include its result.
    db.CloseDatabase();
    return done && db.IoOk ? 0 : 1;
}
