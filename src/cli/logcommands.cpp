// The commands that keep the log: init, calc, add, list, show, average, export, settings and check.
#include "average/averagecore.h"
#include "browse/dataunitcore.h"
#include "calc/calccore.h"
#include "cli/cliapp.h"
#include "cli/clicommands.h"
#include "cli/consoleseam.h"
#include "cli/damage.h"
#include "cli/jsontext.h"
#include "cli/stats.h"
#include "maint/optionscore.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Texts in the database are in code page 1252, while the terminal and the JSON get UTF-8, so
// stored names and notes pass through here on their way out.
std::string Utf8(const std::string& cp1252) {
    return Cp1252ToUtf8(cp1252);
}

// A number as the calculator's boxes admit it: key by key, at most seven characters.
bool TypedAmount(const std::string& name, const std::string& text, std::string& error) {
    return BoxAmount(name, text, Round48(EntryLimit), 7, error);
}

// The three numbers of a fill-up and how they are meant.
struct TripArgs {
    // The numbers stay as typed, because the key-by-key check and the calculator's entry both work
    // on the text and not on a parsed value.
    std::string distance;
    std::string fuel;
    std::string cost;
    bool km = false;
    bool perLitre = false;
};

// The options keep references to the members of `trip`, which must therefore stay alive and in
// place until CLI11 has parsed the command line.
void AddTripArgs(CLI::App* command, TripArgs& trip) {
    command->add_option("DIST", trip.distance, "trip distance, in miles (or kilometres with --km)")
        ->required();
    command->add_option("FUEL", trip.fuel, "fuel used, in litres")->required();
    command->add_option("COST", trip.cost, "fuel cost in pounds: the total (or per litre with --per-litre)")
        ->required();
    command->add_flag("--km", trip.km, "the distance is in kilometres");
    command->add_flag("--per-litre", trip.perLitre, "the cost is the price per litre");
}

// Runs the calculator's Apply on the three numbers. False when it stopped before the figures.
bool Calculate(const TripArgs& trip, const HeaderRecord& header, ConsoleSeam& seam, CalcEntry& entry,
               CalcWorking& working, std::string& error) {
    // The first amount refused ends the test, so `error` speaks of that one and the later amounts
    // are not looked at.
    if (!TypedAmount("distance", trip.distance, error) || !TypedAmount("fuel", trip.fuel, error) ||
        !TypedAmount("cost", trip.cost, error)) {
        return false;
    }
    entry.distanceText = trip.distance;
    entry.fuelText = trip.fuel;
    entry.costText = trip.cost;
    // The entry holds both choices as numbers: 1 is kilometres or a price per litre, 0 is miles or
    // a total cost.
    entry.distUnit = trip.km ? 1 : 0;
    entry.costMode = trip.perLitre ? 1 : 0;
    const ApplyOutcome outcome = ApplyTrip(entry, working, header, seam);
    // Warnings are shown whether or not the figures were completed. A stop here adds nothing to
    // `error`, which is how callers tell it from a refused amount: with `error` empty they return
    // 1 without a further message.
    ShowWarnings(outcome, seam);
    return outcome.complete;
}

// Either bound of a range may be left open.
struct RangeArgs {
    std::string from;
    std::string to;
};

void AddRangeArgs(CLI::App* command, RangeArgs& range) {
    command->add_option("--from", range.from, "first date of the range")->type_name("DDMMYY");
    command->add_option("--to", range.to, "last date of the range")->type_name("DDMMYY");
}

bool ListRange(const RangeArgs& range, DateWord& from, DateWord& to, std::string& error) {
    // An open bound becomes the lowest or highest word, 0 or 0xFFFF, so CmdList can compare every
    // record with both bounds and needs no special case. A first date after the last one is not
    // refused; it simply matches no record.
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

// Two characters in fixed places, so the column keeps its width: "--" for a plain record, "I-" for
// an invalid one, "IG" for both marks.
std::string Marks(const TripRecord& r) {
    return std::string(r.InvalidFlag() != 0 ? "I" : "-") + (r.GarbageFlag() != 0 ? "G" : "-");
}

std::string RecordJson(int n, const TripRecord& r, double tankSize) {
    BrowserFigures shown;
    const bool figures = WorkOutFigures(shown, r, tankSize);
    std::string out =
        "{\"record\": " + std::to_string(n) + ", \"entryDate\": " + JsonDate(r.EntryDate()) +
        ", \"amendDate\": " + JsonDate(r.AmendDate()) + ", \"distance\": " + JsonNumber(r.Distance(), 2) +
        ", \"unit\": " + (r.DistUnit() != 0 ? "\"km\"" : "\"miles\"") +
        ", \"litres\": " + JsonNumber(r.FuelLitres(), 2) + ", \"cost\": " + JsonNumber(r.FuelCost(), 2) +
        ", \"invalid\": " + (r.InvalidFlag() != 0 ? "true" : "false") +
        ", \"garbage\": " + (r.GarbageFlag() != 0 ? "true" : "false") + ", \"notes\": [" +
        JsonString(Utf8(r.Note(1))) + ", " + JsonString(Utf8(r.Note(2))) + ", " +
        JsonString(Utf8(r.Note(3))) + "], \"figures\": ";
    // The stored values above are written in either case; only the figures depend on whether
    // WorkOutFigures could work them out.
    if (!figures) {
        return out + "null}";
    }
    const ResultsSet& s = shown.Results;
    return out + "{\"milesPerGallon\": " + JsonNumber(s.MilesPerGallon, 2) +
           ", \"milesPerLitre\": " + JsonNumber(s.MilesPerLitre, 2) +
           ", \"kmPerLitre\": " + JsonNumber(s.KmPerLitre, 2) +
           ", \"costPer100Miles\": " + JsonNumber(s.CostPer100Miles, 2) +
           ", \"costPer100Km\": " + JsonNumber(s.CostPer100Km, 2) +
           ", \"maxMilesPerTank\": " + JsonNumber(s.MaxMilesPerTank, 0) +
           ", \"maxKmPerTank\": " + JsonNumber(s.MaxKmPerTank, 0) + "}}";
}

int CmdInit(CliContext& ctx) {
    Database& db = ctx.Db();
    const std::string path = db.PathOf(DatabaseFileName);
    // F_OK asks only whether the name exists, so a file that cannot be read also stops init. The
    // test comes before CreateDatabase, so that an existing log is not replaced.
    if (access(path.c_str(), F_OK) == 0) {
        return Fail(path + " already exists; nothing has been changed");
    }
    db.CreateDatabase();
    return db.IoOk && !ctx.Seam().failed ? 0 : 1;
}

int CmdCalc(CliContext& ctx, const TripArgs& trip) {
    Database& db = ctx.Db();
    // Nothing is stored, but the header is needed: the calculator works with its settings, and the
    // report prints its vehicle name and tank size.
    if (!OpenReader(db)) {
        return 1;
    }
    CalcEntry entry;
    CalcWorking working;
    std::string error;
    if (!Calculate(trip, db.Header, ctx.Seam(), entry, working, error)) {
        // An empty `error` means the calculator itself stopped and its warnings have been shown,
        // so only the status is left to return.
        return error.empty() ? 1 : Fail(error);
    }
    const CivilDate today = ctx.Seam().Today();
    ConsoleSeam::PrintReport(CalcReport(db.Header.VehicleName(), today, SystemReportMonthName(today.month),
                                        entry.distUnit, working, db.Header.TankSize()));
    return 0;
}

struct AddArgs {
    TripArgs trip;
    std::string date;
    std::vector<std::string> notes;
};

// Works in two halves. Notes, date and amounts are checked first, while the database is still
// closed, so a refused word touches no file. Then the fill-up is calculated, the record is
// written, and the header that counts it is saved. The record number is printed only when all of
// that and the close have succeeded.
int CmdAdd(CliContext& ctx, const AddArgs& args) {
    if (args.notes.size() > 3) {
        throw UsageError{"add takes at most three notes"};
    }
    std::string error;
    // Stays without a value when --date is not given; the record then keeps the date that AddTrip
    // gave it.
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
        if (!Utf8ToCp1252(note, stored)) {
            return Fail("note '" + note + "' holds a character that Milebook.dbf cannot store");
        }
        // The length is measured after the conversion, because code page 1252 takes one byte per
        // character. Sixty pound signs are 120 bytes in UTF-8 but 60 as stored, and so they fit.
        if (stored.size() > TripRecord::NoteCapacity) {
            return Fail("note '" + note + "' is longer than 60 characters");
        }
        notes.push_back(stored);
    }
    // The window refuses these at Apply; a record of them would be no fill-up.
    for (const auto& [name, text] :
         {std::pair<const char*, const std::string&>{"distance", args.trip.distance},
          {"fuel", args.trip.fuel},
          {"cost", args.trip.cost}}) {
        double value = 0;
        // Parsing comes first, so that text which is no number gets its own message before the
        // limits of the entry box are applied.
        if (!ParseNumber(text, value)) {
            return Fail(NotANumberMessage(text));
        }
        if (!TypedAmount(name, text, error)) {
            return Fail(error + "; nothing was stored");
        }
        // Cost is left out on purpose of the zero test: "300 0 40" is refused for its fuel, while
        // "300 35 0" is stored and reported below as invalid. The string_view makes the comparison
        // one of text and not of pointers.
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
    // A copy and not a reference, because adding the record changes the live header and
    // TakeBackRecord needs the one from before.
    const HeaderRecord before = db.Header;
    CalcEntry entry;
    CalcWorking working;
    if (!Calculate(args.trip, db.Header, seam, entry, working, error)) {
        return error.empty() ? 1 : Fail(error);
    }
    if (IsNearZero(working.TripCost)) {
        // Goes to stderr, apart from the record number that standard output gets at the end.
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
    // Record numbers start at 1, so 0 is free to mean that nothing was added.
    if (n == 0) {
        return 1;
    }
    // The record is flushed before the header that counts it. When a step fails the record is taken back
    // off, so that adding it again makes no duplicate; when even that fails, the user is told how to look.
    if (!db.SaveHeader()) {
        // Taking the record back works on the open file, so it has to come before CloseFile. Its
        // result decides which of the two messages is true.
        const bool takenBack = db.TakeBackRecord(n, before);
        db.CloseFile();
        return Fail(takenBack
                        ? "the fill-up has not been stored; " + db.PathOf(DatabaseFileName) + " is as it was"
                        : "the fill-up may be stored as record " + std::to_string(n) +
                              ", and a power cut may still take it: look with `milebook-cli show " +
                              std::to_string(n) + "` and `milebook-cli check` before adding it again");
    }
    // By now the record and the header that counts it are both saved, so a failure here must not
    // be reported as a fill-up that was not stored; adding it again would make a duplicate.
    if (!db.CloseFile() || seam.failed) {
        return Fail("the fill-up is stored as record " + std::to_string(n) +
                    ", but closing the file failed; look with `milebook-cli show " + std::to_string(n) +
                    "` before adding it again");
    }
    std::printf("%d\n", n);
    return 0;
}

struct ListArgs {
    RangeArgs range;
    bool json = false;
};

// Reads the file once from record 1 to the end and prints each matching record as it comes, so the
// list is never held in memory as a whole.
int CmdList(CliContext& ctx, const ListArgs& args) {
    std::string error;
    DateWord from = 0, to = 0;
    if (!ListRange(args.range, from, to, error)) {
        return Fail(error);
    }
    Database& db = ctx.Db();
    if (!OpenReader(db)) {
        return 1;
    }
    if (args.json) {
        // The array is written piece by piece: each item begins with a line break, with a comma
        // before it from the second item on. Two records give "[", then the first item, a comma,
        // the second item, and "]" on its own line; no records give "[]".
        std::printf("[");
    }
    TripRecord r;
    int n = 0;
    bool first = true;
    db.SeekRecord(1);
    // The end of the file is tested before the read, so that an ordinary end is not taken for a
    // read that failed.
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        // Counted before the range test, so the number shown is the record's place in the file: if
        // only records 4 and 5 match, they are listed as 4 and 5, and `show` finds them under
        // those numbers.
        ++n;
        if (r.EntryDate() < from || r.EntryDate() > to) {
            continue;
        }
        if (args.json) {
            std::printf("%s\n  %s", first ? "" : ",", RecordJson(n, r, db.Header.TankSize()).c_str());
            first = false;
            continue;
        }
        BrowserFigures shown;
        // A record without figures gets "-" in the mpg column instead of a number that means
        // nothing.
        const std::string mpg =
            WorkOutFigures(shown, r, db.Header.TankSize()) ? FixedText(shown.Results.MilesPerGallon, 2) : "-";
        std::printf("%5d  %-11s  %9s %-5s  %8s L  %9s  %7s  %s  %s\n", n, DateText(r.EntryDate(), 0).c_str(),
                    FixedDigits(8, 2, r.Distance(), ".").c_str(), r.DistUnit() != 0 ? "Kms" : "Miles",
                    FixedDigits(8, 2, r.FuelLitres(), ".").c_str(),
                    FixedDigits(8, 2, r.FuelCost(), ".").c_str(), mpg.c_str(), Marks(r).c_str(),
                    Utf8(r.Note(1)).c_str());
    }
    if (args.json) {
        std::printf("%s]\n", first ? "" : "\n");
    }
    // The loop ends in the same way at the end of the file and at a failed read; only ScanError
    // tells them apart. `n` is then the last record that was read whole.
    if (db.ScanError() != 0) {
        return Fail("reading " + db.PathOf(DatabaseFileName) + " failed after record " + std::to_string(n) +
                    ": " + std::strerror(db.ScanError()));
    }
    return 0;
}

struct ShowArgs {
    std::string number;
    bool json = false;
};

int CmdShow(CliContext& ctx, const ShowArgs& args) {
    // Parsed before the database is opened but judged after it, because the upper limit is known
    // only once the records can be counted.
    const auto number = ReadRecordNumber(args.number);
    Database& db = ctx.Db();
    if (!OpenReader(db)) {
        return 1;
    }
    const int last = db.LastRecordNumber();
    if (!number || *number < 1 || *number > last) {
        // An empty database gets its own wording, since "records 1 to 0" would make no sense.
        return Fail("record " + args.number + " does not exist: the database holds " +
                    (last == 0 ? std::string("no records") : "records 1 to " + std::to_string(last)));
    }
    // The range test has put the number between 1 and `last`, which is an int, so the cast loses
    // nothing.
    const int n = static_cast<int>(*number);
    db.ReadRecord(n, db.RecordBuffer);
    if (!db.IoOk) {
        return 1;
    }
    if (args.json) {
        std::printf("%s\n", RecordJson(n, db.RecordBuffer, db.Header.TankSize()).c_str());
        return 0;
    }
    BrowserFigures shown;
    // The result is not tested, because the report is printed for a record without figures too.
    WorkOutFigures(shown, db.RecordBuffer, db.Header.TankSize());
    const CivilDate today = ctx.Seam().Today();
    ConsoleSeam::PrintReport(BrowserReport(shown, db.RecordBuffer.DistUnit(), db.Header,
                                           ReportDateText(today, SystemReportMonthName(today.month))));
    return 0;
}

// Apply of the averages window on the typed range; the texts it would show.
struct AverageRun {
    // What the commands over a range share: RunAverages fills it, and average, stats and export
    // each take from it what they print.
    AveragesState state;
    std::string fromText;
    std::string toText;
};

bool RunAverages(Database& db, const RangeArgs& range, AverageRun& run) {
    std::string error;
    // The dates are only checked here and their values dropped; ApplyAverages gets the typed
    // texts. Checking first lets the message name the option, and it happens before the file is
    // opened. An empty bound skips the check and is passed on empty.
    if ((!range.from.empty() && !TypedDate("--from", range.from, error)) ||
        (!range.to.empty() && !TypedDate("--to", range.to, error))) {
        // Called for its message only; the callers turn the false into their own status.
        Fail(error);
        return false;
    }
    if (!OpenReader(db)) {
        return false;
    }
    ApplyDisplay display;
    // The averages code hands back the range texts through these two functions, and the report
    // prints them later. They refer to `run`, which belongs to the caller and outlives the call.
    display.ShowFrom = [&run](const std::string& text) { run.fromText = text; };
    display.ShowTo = [&run](const std::string& text) { run.toText = text; };
    // Any end other than Done counts as failure, so callers use the state only when it is
    // complete.
    return ApplyAverages(db, run.state, range.from, range.to, display) == ApplyEnd::Done;
}

struct AverageArgs {
    RangeArgs range;
    bool json = false;
};

int CmdAverage(CliContext& ctx, const AverageArgs& args) {
    Database& db = ctx.Db();
    AverageRun run;
    if (!RunAverages(db, args.range, run)) {
        return 1;
    }
    const AveragesTexts texts = ResultTexts(run.state, ",");
    // The header may be read here because RunAverages has opened the database. The flag names the
    // unit that goes with the distance total in both forms of output.
    const bool km = db.Header.TotalsInKm() != 0;
    if (args.json) {
        const ResultsSet& s = run.state.Figures;
        // The arguments must keep the order of the names in the format. Decimals are set one by
        // one: none for the distances on a full tank, three for the price per litre, two for the
        // rest.
        std::printf(
            "{\"from\": %s, \"to\": %s, \"records\": %d, \"distance\": %s, \"distanceUnit\": \"%s\", "
            "\"litres\": %s, \"cost\": %s, \"milesPerGallon\": %s, \"milesPerLitre\": %s, \"kmPerLitre\": "
            "%s, "
            "\"costPer100Miles\": %s, \"costPer100Km\": %s, \"maxMilesPerTank\": %s, \"maxKmPerTank\": %s, "
            "\"costPerLitre\": %s}\n",
            JsonDate(run.state.RangeStart).c_str(), JsonDate(run.state.RangeEnd).c_str(),
            run.state.RecordsFound, JsonNumber(run.state.PeriodDistance, 2).c_str(), km ? "km" : "miles",
            JsonNumber(run.state.PeriodLitres, 2).c_str(), JsonNumber(run.state.PeriodCost, 2).c_str(),
            JsonNumber(s.MilesPerGallon, 2).c_str(), JsonNumber(s.MilesPerLitre, 2).c_str(),
            JsonNumber(s.KmPerLitre, 2).c_str(), JsonNumber(s.CostPer100Miles, 2).c_str(),
            JsonNumber(s.CostPer100Km, 2).c_str(), JsonNumber(s.MaxMilesPerTank, 0).c_str(),
            JsonNumber(s.MaxKmPerTank, 0).c_str(), JsonNumber(run.state.PeriodCostPerLitre, 3).c_str());
        return 0;
    }
    AveragesReportInput in;
    in.VehicleName = db.Header.VehicleName();
    in.Today = ReportDateText(ctx.Seam().Today());
    in.TankSize = db.Header.TankSize();
    in.TotalsInKm = km;
    in.RecordsText = texts.Records;
    in.FromText = run.fromText;
    in.ToText = run.toText;
    in.ResultTexts = texts.Results;
    in.PeriodDistance = run.state.PeriodDistance;
    in.PeriodLitres = run.state.PeriodLitres;
    in.PeriodCost = run.state.PeriodCost;
    ConsoleSeam::PrintReport(AveragesReport(in));
    return 0;
}

struct ExportArgs {
    std::string file;
    RangeArgs range;
    bool header = false;
};

// Checks the target, finds the range, then writes the CSV either straight to standard output or to
// a file that gets its final name at the end. The status line is printed only for a file, because
// otherwise it would end up among the rows.
int CmdExport(CliContext& ctx, const ExportArgs& args) {
    const std::string& file = args.file;
    Database& db = ctx.Db();
    // A dash stands for standard output, so the checks on the file name do not apply. For a real
    // name they come before the range is read, so that a hopeless target fails at once.
    if (file != "-") {
        if (ExportPathTooLong(file)) {
            return Fail("the file name " + file + " is longer than 255 characters; nothing was written");
        }
        if (const auto problem = ExportTargetProblem(db.Folder(), file)) {
            return Fail("the CSV cannot be written to " + file + ": " + *problem + "; nothing was written");
        }
    }
    AverageRun run;
    if (!RunAverages(db, args.range, run)) {
        return 1;
    }
    if (file == "-") {
        FdOutput out(STDOUT_FILENO);
        // Rows go out as they are made, so a failure part way leaves those already written with
        // the reader; only the exit status and the message tell that the output is cut short.
        const CsvOutcome outcome = WriteCsv(db, run.state, args.header, out);
        if (!outcome.WriteOk) {
            return Fail(std::string("writing the CSV to standard output failed: ") +
                        std::strerror(out.Error()));
        }
        return outcome.ReadOk ? 0 : 1;
    }
    // Written under a fresh name and renamed when complete, so a failure never leaves a file that looks
    // whole.
    ExportFile target(db.Io());
    if (const int error = target.Create(file); error != 0) {
        return Fail("cannot create " + file + ": " + std::strerror(error));
    }
    FdOutput out(target.Fd());
    const CsvOutcome outcome = WriteCsv(db, run.state, args.header, out);
    // A failed read returns before Commit, so a CSV with missing rows does not get the requested
    // name.
    if (!outcome.ReadOk) {
        return 1;
    }
    // Commit runs only after a complete write. If the write failed but no error number was kept,
    // EIO takes its place, because a 0 here would be read as success below.
    const int error = outcome.WriteOk ? target.Commit() : (out.Error() != 0 ? out.Error() : EIO);
    // An error with the file already placed means that the rename was done and only the flush of
    // the folder failed. This has to be tested first, since the message below says that nothing
    // was written.
    if (error != 0 && target.Placed()) {
        return Fail(file + " is in place, but it may not survive a power cut: flushing its folder failed: " +
                    std::strerror(error));
    }
    if (error != 0) {
        return Fail("writing " + file + " failed: " + std::strerror(error) + "; nothing was written");
    }
    std::printf("%d Selected Results Filed.\n", outcome.Rows);
    return 0;
}

void PrintSettings(const HeaderRecord& h, int records, bool json) {
    const std::string backup = DateText(h.LastBackupDate(), 0);
    if (json) {
        std::printf("{\"vehicle\": %s, \"tankSize\": %s, \"mpgHigh\": %s, \"mpgLow\": %s, \"costHigh\": %s, "
                    "\"costLow\": %s, \"distUnit\": \"%s\", \"costMode\": \"%s\", \"totalsInKm\": %s, "
                    "\"lastBackupDate\": %s, \"currentRecord\": %d, \"records\": %d}\n",
                    JsonString(Utf8(h.VehicleName())).c_str(), JsonNumber(h.TankSize(), 2).c_str(),
                    JsonNumber(h.MpgHigh(), 2).c_str(), JsonNumber(h.MpgLow(), 2).c_str(),
                    JsonNumber(h.CostHigh(), 2).c_str(), JsonNumber(h.CostLow(), 2).c_str(),
                    h.DefaultDistUnit() != 0 ? "km" : "miles",
                    h.DefaultCostMode() != 0 ? "per-litre" : "total", h.TotalsInKm() != 0 ? "true" : "false",
                    JsonDate(h.LastBackupDate()).c_str(), h.CurrentRecord(), records);
        return;
    }
    // The names from vehicle to totals-in-km are those that `settings NAME=VALUE` takes. The last
    // three are only shown: CmdSettings refuses them as unknown.
    std::printf("vehicle=%s\ntank=%s\nmpg-high=%s\nmpg-low=%s\ncost-high=%s\ncost-low=%s\ndist-unit=%s\n"
                "cost-mode=%s\ntotals-in-km=%s\nlast-backup=%s\ncurrent-record=%d\nrecords=%d\n",
                Utf8(h.VehicleName()).c_str(), FixedDigits(8, 2, h.TankSize(), ".").c_str(),
                FixedDigits(8, 2, h.MpgHigh(), ".").c_str(), FixedDigits(8, 2, h.MpgLow(), ".").c_str(),
                FixedDigits(8, 2, h.CostHigh(), ".").c_str(), FixedDigits(8, 2, h.CostLow(), ".").c_str(),
                h.DefaultDistUnit() != 0 ? "km" : "miles", h.DefaultCostMode() != 0 ? "per-litre" : "total",
                h.TotalsInKm() != 0 ? "yes" : "no", backup.c_str(), h.CurrentRecord(), records);
}

struct SettingsArgs {
    std::vector<std::string> pairs;
    bool json = false;
};

// Without pairs it prints the settings; with pairs it loads the present ones into a setup entry,
// applies the changes there and saves the entry as a whole. One bad pair ends the command before
// SaveSetup, so the good pairs before it are not saved either.
int CmdSettings(CliContext& ctx, const SettingsArgs& args) {
    std::vector<std::pair<std::string, std::string>> changes;
    for (const std::string& word : args.pairs) {
        // Splits at the first sign, so a value may hold more of them: "vehicle=A=B" sets the name
        // to "A=B". A word that begins with the sign has no name and is refused.
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) {
            throw UsageError{"settings takes NAME=VALUE pairs, not '" + word + "'"};
        }
        changes.emplace_back(word.substr(0, eq), word.substr(eq + 1));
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
    // Starts as a copy of the present settings, because SaveSetup takes the complete set; those
    // the user did not name go back in with the values they had.
    SetupEntry entry;
    entry.tankSize = SetupNumberText(h.TankSize());
    entry.vehicle = h.VehicleName();
    entry.costHigh = SetupNumberText(h.CostHigh());
    entry.costLow = SetupNumberText(h.CostLow());
    entry.mpgHigh = SetupNumberText(h.MpgHigh());
    entry.mpgLow = SetupNumberText(h.MpgLow());
    entry.totalsInKm = h.TotalsInKm() != 0;
    entry.distUnit = h.DefaultDistUnit() != 0 ? 1 : 0;
    entry.costMode = h.DefaultCostMode() != 0 ? 1 : 0;
    // Each name leads to the text in `entry` that it changes, so the five numbers share one check.
    // The pointers hold because `entry` stays where it is for the rest of the function.
    const std::map<std::string, std::string*> numbers = {{"tank", &entry.tankSize},
                                                         {"mpg-high", &entry.mpgHigh},
                                                         {"mpg-low", &entry.mpgLow},
                                                         {"cost-high", &entry.costHigh},
                                                         {"cost-low", &entry.costLow}};
    // Changes apply in the order typed, so when a name is given twice the later value stands.
    for (const auto& [name, value] : changes) {
        if (const auto it = numbers.find(name); it != numbers.end()) {
            std::string box;
            for (char c : value) {
                // The value is typed into an empty box one character at a time, and each character
                // is judged against what the box already holds. "1.2.3" is therefore refused at
                // its second point, although a point alone is allowed.
                if (!SetupKeyAccepts(box, c)) {
                    return Fail(name + "=" + value +
                                " is not accepted: digits and one point, at most 999.999");
                }
                box += c;
            }
            *it->second = value;
        } else if (name == "vehicle") {
            std::string stored;
            if (!Utf8ToCp1252(value, stored)) {
                return Fail("vehicle '" + value + "' holds a character that Milebook.dbf cannot store");
            }
            if (stored.size() > HeaderRecord::VehicleNameCapacity) {
                return Fail("vehicle '" + value + "' is longer than 12 characters");
            }
            // Kept in code page 1252, the form in which the header gave the old name. The length
            // was measured in that form too.
            entry.vehicle = stored;
        } else if (name == "dist-unit" && (value == "miles" || value == "km")) {
            entry.distUnit = value == "km" ? 1 : 0;
        } else if (name == "cost-mode" && (value == "total" || value == "per-litre")) {
            entry.costMode = value == "per-litre" ? 1 : 0;
        } else if (name == "totals-in-km" && (value == "yes" || value == "no")) {
            entry.totalsInKm = value == "yes";
        } else {
            // The branches above also test the value, so a known name with a wrong value, such as
            // "dist-unit=feet", ends here together with unknown names.
            throw UsageError{"unknown setting or value: " + name + "=" + value};
        }
    }
    // `h` refers to the live header and would change with it, so the comparison below needs a real
    // copy.
    const HeaderRecord before = db.Header;
    const SetupOutcome outcome = SaveSetup(db, entry);
    if (outcome.result != SetupResult::Saved) {
        return 1;
    }
    // Compares the raw bytes of the whole header record, so a change in any field counts, not only
    // in those the user named.
    if (std::memcmp(before.Data(), db.Header.Data(), RecordSize) == 0) {
        return db.CloseFile() ? 0 : 1; // the values it already has: nothing is written
    }
    // A changed header leaves through CloseDatabase and not CloseFile. IoOk is read afterwards, so
    // that a failure noted during the close reaches the exit status.
    db.CloseDatabase();
    return db.IoOk ? 0 : 1;
}

// Damage and notes both go to standard output, damage first, but only damage makes the status 1. A
// file with notes alone still ends with the line that no damage was found.
int CmdCheck(CliContext& ctx) {
    Database& db = ctx.Db();
    if (!OpenReader(db)) {
        return 1;
    }
    const std::string path = db.PathOf(DatabaseFileName);
    const DamageReport report = FindDamage(db.Descriptor());
    for (const std::string& line : report.damage) {
        std::printf("%s\n", line.c_str());
    }
    for (const std::string& line : report.notes) {
        std::printf("%s\n", line.c_str());
    }
    if (!report.damage.empty()) {
        // The count goes to stderr, apart from the findings themselves, and the ending follows it:
        // "1 finding", "2 findings".
        std::fprintf(stderr, "milebook-cli: %s is damaged: %zu finding%s\n", path.c_str(),
                     report.damage.size(), report.damage.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: %d records, no damage found\n", path.c_str(), db.LastRecordNumber());
    return 0;
}

} // namespace

void RegisterInit(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "init", {"create a new database with the default settings"},
               [&ctx] { return CmdInit(ctx); });
}

void RegisterCalc(CLI::App& app, CliContext& ctx) {
    // The options write into this object when the command line is parsed, long after this function
    // has returned. The callback holds a share of it, which keeps it alive until the command has
    // run; the other commands with arguments do the same.
    auto args = std::make_shared<TripArgs>();
    CLI::App* command = AddCommand(app, ctx, "calc DIST FUEL COST [--km] [--per-litre]",
                                   {"work out a fill-up and print its report; stores nothing"},
                                   [&ctx, args] { return CmdCalc(ctx, *args); });
    // Options can be added only now, since they need the command that AddCommand returns. The
    // callback runs after parsing, when they have been filled.
    AddTripArgs(command, *args);
}

void RegisterAdd(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<AddArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "add DIST FUEL COST [--km] [--per-litre] [--date DDMMYY] [--note TEXT]...",
                   {"store a fill-up (up to three notes); prints its record number"},
                   [&ctx, args] { return CmdAdd(ctx, *args); });
    AddTripArgs(command, args->trip);
    command->add_option("--date", args->date, "entry date (default: today)")->type_name("DDMMYY");
    // Each --note takes exactly one text. Without this, an option that fills a vector would also
    // swallow the words after it, such as the distance, fuel and cost. The limit of three is
    // checked in CmdAdd.
    command->add_option("--note", args->notes, "a note line; up to three")->allow_extra_args(false);
}

void RegisterList(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<ListArgs>();
    CLI::App* command = AddCommand(app, ctx, "list [--from DDMMYY] [--to DDMMYY] [--json]",
                                   {"one line per record: number, date, distance, litres, cost,",
                                    "miles per gallon, marks (I invalid, G garbage), first note"},
                                   [&ctx, args] { return CmdList(ctx, *args); });
    AddRangeArgs(command, args->range);
    command->add_flag("--json", args->json, "write JSON");
}

void RegisterShow(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<ShowArgs>();
    CLI::App* command = AddCommand(app, ctx, "show N [--json]", {"the report of record N"},
                                   [&ctx, args] { return CmdShow(ctx, *args); });
    command->add_option("N", args->number, "record number")
        ->required()
        ->check(
            [](const std::string& text) {
                // CLI11 takes an empty string as approval and any other text as the error message.
                // Only the form is tested here; whether the record exists is left to CmdShow,
                // which has the database open.
                return ReadRecordNumber(text) ? std::string() : "'" + text + "' is not a record number";
            },
            "NUMBER");
    command->add_flag("--json", args->json, "write JSON");
}

void RegisterAverage(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<AverageArgs>();
    CLI::App* command = AddCommand(app, ctx, "average [--from DDMMYY] [--to DDMMYY] [--json]",
                                   {"totals and averaged figures of the range (empty: all records)"},
                                   [&ctx, args] { return CmdAverage(ctx, *args); });
    AddRangeArgs(command, args->range);
    command->add_flag("--json", args->json, "write JSON");
}

void RegisterStats(CLI::App& app, CliContext& ctx) {
    // Takes the same range and --json as average, so it uses the same struct.
    auto args = std::make_shared<AverageArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "stats [--from DDMMYY] [--to DDMMYY] [--json]",
                   {"fill-ups of the range: best, worst and median miles per gallon,",
                    "lowest and highest price per litre, cost per mile and per km,",
                    "litres per 100 km, and totals per month"},
                   [&ctx, args] {
                       AverageRun run;
                       // The range is found exactly as for average, so both commands select the
                       // same records for the same dates; only what is worked out from them
                       // differs.
                       if (!RunAverages(ctx.Db(), args->range, run)) {
                           return 1;
                       }
                       return PrintStats(ctx.Db(), run.state, run.fromText, run.toText, args->json);
                   });
    AddRangeArgs(command, args->range);
    command->add_flag("--json", args->json, "write JSON");
}

void RegisterExport(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<ExportArgs>();
    CLI::App* command = AddCommand(app, ctx, "export FILE [--from DDMMYY] [--to DDMMYY] [--header]",
                                   {"the CSV of the range; FILE - writes to standard output"},
                                   [&ctx, args] { return CmdExport(ctx, *args); });
    // The dash is an ordinary value for this option; CmdExport gives it its meaning.
    command->add_option("FILE", args->file, "the CSV file, or - for standard output")->required();
    AddRangeArgs(command, args->range);
    command->add_flag("--header", args->header, "begin with the line " + std::string(CsvHeaderLine));
}

void RegisterSettings(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<SettingsArgs>();
    CLI::App* command = AddCommand(app, ctx, "settings [--json] [NAME=VALUE ...]",
                                   {"print the settings, or change them; names: vehicle, tank,",
                                    "mpg-high, mpg-low, cost-high, cost-low, dist-unit (miles|km),",
                                    "cost-mode (total|per-litre), totals-in-km (yes|no)"},
                                   [&ctx, args] { return CmdSettings(ctx, *args); });
    // Not marked as required, because an empty list is the request to print the settings.
    command->add_option("NAME=VALUE", args->pairs, "settings to change");
    command->add_flag("--json", args->json, "write JSON");
}

void RegisterCheck(CLI::App& app, CliContext& ctx) {
    // Takes no options, so no argument object is needed and the callback captures just the
    // context, which must outlive the app.
    AddCommand(app, ctx, "check", {"report every damaged record; exit status 1 when damage is found"},
               [&ctx] { return CmdCheck(ctx); });
}
