#include "cli/clicommands.h"

#include "average/averagecore.h"
#include "browse/dataunitcore.h"
#include "calc/calccore.h"
#include "cli/consoleseam.h"
#include "cli/damage.h"
#include "cli/importcmd.h"
#include "maint/backupscore.h"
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

constexpr const char* Usage = R"(usage: milebook-cli [-C DIR] COMMAND [ARGS...]

Works on DIR/Milebook.dbf (default: the working directory) and never opens a window.

Commands:
  init                          create a new database with the default settings
  calc DIST FUEL COST [--km] [--per-litre]
                                work out a fill-up and print its report; stores nothing
  add DIST FUEL COST [--km] [--per-litre] [--date DDMMYY] [--note TEXT]...
                                store a fill-up (up to three notes); prints its record number
  list [--from DDMMYY] [--to DDMMYY] [--json]
                                one line per record: number, date, distance, litres, cost,
                                miles per gallon, marks (I invalid, G garbage), first note
  show N [--json]               the report of record N
  average [--from DDMMYY] [--to DDMMYY] [--json]
                                totals and averaged figures of the range (empty: all records)
  export FILE [--from DDMMYY] [--to DDMMYY] [--header]
                                the CSV of the range; FILE - writes to standard output
  settings [--json] [NAME=VALUE ...]
                                print the settings, or change them; names: vehicle, tank,
                                mpg-high, mpg-low, cost-high, cost-low, dist-unit (miles|km),
                                cost-mode (total|per-litre), totals-in-km (yes|no)
  backup                        copy Milebook.dbf to Milebook.Bak
  restore                       put Milebook.Bak back as Milebook.dbf
  rebuild [--delete-garbage]    sort the records by date, dropping garbage when asked
  check                         report every damaged record; exit status 1 when damage is found
%s
Dates are typed as DDMMYY (5 January 2024 is 050124). Reports are the clipboard texts of the windows.
Exit status: 0 done, 1 refused or failed, 2 usage.
)";

// The usage with the import command's lines in their place.
std::string UsageText() {
    std::string text = Usage;
    text.replace(text.find("%s"), 2, ImportUsage);
    return text;
}

struct UsageError {
    std::string what;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "milebook-cli: %s\n", message.c_str());
    return 1;
}

// The words of a command after its name: options, their values and the plain arguments.
struct Args {
    std::vector<std::string> plain;
    std::map<std::string, std::string> values;
    std::vector<std::string> notes;
    std::map<std::string, bool> flags;

    bool Flag(const std::string& name) const { return flags.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

Args ParseArgs(const std::vector<std::string>& words, const std::vector<std::string>& flagNames,
               const std::vector<std::string>& valueNames) {
    Args args;
    auto known = [](const std::vector<std::string>& names, const std::string& w) {
        for (const auto& n : names) {
            if (n == w) {
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (known(flagNames, w)) {
            args.flags[w] = true;
        } else if (known(valueNames, w)) {
            if (i + 1 >= words.size()) {
                throw UsageError{w + " needs a value"};
            }
            if (w == "--note") {
                args.notes.push_back(words[++i]);
            } else {
                args.values[w] = words[++i];
            }
        } else if (w.size() > 1 && w[0] == '-' && w != "-") {
            throw UsageError{"unknown option " + w};
        } else {
            args.plain.push_back(w);
        }
    }
    return args;
}

void NeedPlain(const Args& args, size_t count, const char* what) {
    if (args.plain.size() != count) {
        throw UsageError{what};
    }
}

std::string Utf8(const std::string& cp1252) {
    return Cp1252ToUtf8(cp1252);
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value, int decimals) {
    return FixedDigits(8, decimals, value, ".");
}

std::string JsonDate(DateWord date) {
    if (!IsValidDateWord(date)) {
        return "null";
    }
    const CivilDate d = UnpackDate(date);
    if (d.month < 1 || d.month > 12) {
        return "null";
    }
    char text[16];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", d.year, d.month, d.day);
    return text;
}

// A typed date, checked like the averages' date boxes: six digits DDMMYY.
std::optional<DateWord> TypedDate(const std::string& option, const std::string& text, std::string& error) {
    bool digits = text.size() == 6;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
    }
    const DateWord date = digits ? ParseEntryDate(text) : 0;
    if (!IsValidDateWord(date)) {
        error = option + " " + text +
                ": not a valid date; dates are typed as DDMMYY, as 050124 for 5 January 2024";
        return std::nullopt;
    }
    return date;
}

// A number as the calculator's boxes admit it: key by key, at most seven characters.
bool TypedAmount(const std::string& name, const std::string& text, std::string& error) {
    std::string box;
    for (char c : text) {
        if (!RealKeyAccepts(box, c, Round48(EntryLimit)) || c == KeyBackspace || c == KeyTab) {
            error = name + " '" + text + "' is not accepted: digits and one point, at most 9999.99";
            return false;
        }
        box += c;
    }
    if (box.size() > 7) {
        error = name + " '" + text + "' is not accepted: at most seven characters";
        return false;
    }
    return true;
}

// Opens the database folder's file; nothing but init creates one.
bool Open(Database& db) {
    db.OpenDatabase();
    return db.IsOpen();
}

int CmdInit(Database& db, ConsoleSeam& seam) {
    const std::string path = db.PathOf(DatabaseFileName);
    if (access(path.c_str(), F_OK) == 0) {
        return Fail(path + " already exists; nothing has been changed");
    }
    db.CreateDatabase();
    return db.IoOk && !seam.failed ? 0 : 1;
}

// Runs the calculator's Apply on the three numbers. False when it stopped before the figures.
bool Calculate(const Args& args, const HeaderRecord& header, ConsoleSeam& seam, CalcEntry& entry,
               CalcWorking& working, std::string& error) {
    if (!TypedAmount("distance", args.plain[0], error) || !TypedAmount("fuel", args.plain[1], error) ||
        !TypedAmount("cost", args.plain[2], error)) {
        return false;
    }
    entry.distanceText = args.plain[0];
    entry.fuelText = args.plain[1];
    entry.costText = args.plain[2];
    entry.distUnit = args.Flag("--km") ? 1 : 0;
    entry.costMode = args.Flag("--per-litre") ? 1 : 0;
    const ApplyOutcome outcome = ApplyTrip(entry, working, header, seam);
    ShowWarnings(outcome, seam);
    return outcome.complete;
}

int CmdCalc(Database& db, ConsoleSeam& seam, const Args& args) {
    NeedPlain(args, 3, "calc takes DIST FUEL COST");
    if (!Open(db)) {
        return 1;
    }
    CalcEntry entry;
    CalcWorking working;
    std::string error;
    if (!Calculate(args, db.Header, seam, entry, working, error)) {
        return error.empty() ? 1 : Fail(error);
    }
    const CivilDate today = seam.Today();
    ConsoleSeam::PrintReport(CalcReport(db.Header.VehicleName(), today, MonthAbbrevs[today.month],
                                        entry.distUnit, working, db.Header.TankSize()));
    return 0;
}

int CmdAdd(Database& db, ConsoleSeam& seam, const Args& args) {
    NeedPlain(args, 3, "add takes DIST FUEL COST");
    if (args.notes.size() > 3) {
        throw UsageError{"add takes at most three notes"};
    }
    std::string error;
    std::optional<DateWord> date;
    if (const auto text = args.Value("--date")) {
        date = TypedDate("--date", *text, error);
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
        if (stored.size() > TripRecord::NoteCapacity) {
            return Fail("note '" + note + "' is longer than 60 characters");
        }
        notes.push_back(stored);
    }
    for (const std::string* amount : {&args.plain[0], &args.plain[1], &args.plain[2]}) {
        double value = 0;
        if (!ParseNumber(*amount, value)) {
            return Fail(NotANumberMessage(*amount));
        }
    }
    if (!Open(db)) {
        return 1;
    }
    CalcEntry entry;
    CalcWorking working;
    // Add does not depend on a complete calculation; only bad input stops it.
    Calculate(args, db.Header, seam, entry, working, error);
    if (!error.empty()) {
        return Fail(error);
    }
    if (IsNearZero(working.DistanceMiles)) {
        std::fprintf(stderr, "milebook-cli: stored as invalid: the distance is zero\n");
    } else if (IsNearZero(working.TripCost)) {
        std::fprintf(stderr, "milebook-cli: stored as invalid: the fuel cost is zero\n");
    }
    const int n = AddTrip(working, entry.distanceText, entry.distUnit, entry.costMode, db, seam);
    if (n == 0) {
        return 1;
    }
    if (date || !notes.empty()) {
        if (date) {
            db.RecordBuffer.SetEntryDate(*date);
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            db.RecordBuffer.SetNote(static_cast<int>(i) + 1, notes[i]);
        }
        db.WriteRecord(n, db.RecordBuffer);
    }
    db.CloseDatabase();
    if (!db.IoOk) {
        return 1;
    }
    std::printf("%d\n", n);
    return 0;
}

// The range of list: either bound may be left open.
bool ListRange(const Args& args, DateWord& from, DateWord& to, std::string& error) {
    from = 0;
    to = 0xFFFF;
    if (const auto text = args.Value("--from")) {
        const auto d = TypedDate("--from", *text, error);
        if (!d) {
            return false;
        }
        from = *d;
    }
    if (const auto text = args.Value("--to")) {
        const auto d = TypedDate("--to", *text, error);
        if (!d) {
            return false;
        }
        to = *d;
    }
    return true;
}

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

int CmdList(Database& db, const Args& args) {
    NeedPlain(args, 0, "list takes no arguments besides its options");
    std::string error;
    DateWord from = 0, to = 0;
    if (!ListRange(args, from, to, error)) {
        return Fail(error);
    }
    if (!Open(db)) {
        return 1;
    }
    const bool json = args.Flag("--json");
    if (json) {
        std::printf("[");
    }
    TripRecord r;
    int n = 0;
    bool first = true;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        ++n;
        if (r.EntryDate() < from || r.EntryDate() > to) {
            continue;
        }
        if (json) {
            std::printf("%s\n  %s", first ? "" : ",", RecordJson(n, r, db.Header.TankSize()).c_str());
            first = false;
            continue;
        }
        BrowserFigures shown;
        const std::string mpg =
            WorkOutFigures(shown, r, db.Header.TankSize()) ? FixedText(shown.Results.MilesPerGallon, 2) : "-";
        std::printf("%5d  %-11s  %9s %-5s  %8s L  %9s  %7s  %s  %s\n", n, DateText(r.EntryDate(), 0).c_str(),
                    FixedDigits(8, 2, r.Distance(), ".").c_str(), r.DistUnit() != 0 ? "Kms" : "Miles",
                    FixedDigits(8, 2, r.FuelLitres(), ".").c_str(),
                    FixedDigits(8, 2, r.FuelCost(), ".").c_str(), mpg.c_str(), Marks(r).c_str(),
                    Utf8(r.Note(1)).c_str());
    }
    if (json) {
        std::printf("%s]\n", first ? "" : "\n");
    }
    if (db.ScanError() != 0) {
        return Fail("reading " + db.PathOf(DatabaseFileName) + " failed after record " + std::to_string(n) +
                    ": " + std::strerror(db.ScanError()));
    }
    return 0;
}

int CmdShow(Database& db, ConsoleSeam& seam, const Args& args) {
    NeedPlain(args, 1, "show takes one record number");
    const auto number = ReadRecordNumber(args.plain[0]);
    if (!Open(db)) {
        return 1;
    }
    const int last = db.LastRecordNumber();
    if (!number || *number < 1 || *number > last) {
        return Fail("record " + args.plain[0] + " does not exist: the database holds " +
                    (last == 0 ? std::string("no records") : "records 1 to " + std::to_string(last)));
    }
    const int n = static_cast<int>(*number);
    db.ReadRecord(n, db.RecordBuffer);
    if (!db.IoOk) {
        return 1;
    }
    if (args.Flag("--json")) {
        std::printf("%s\n", RecordJson(n, db.RecordBuffer, db.Header.TankSize()).c_str());
        return 0;
    }
    BrowserFigures shown;
    WorkOutFigures(shown, db.RecordBuffer, db.Header.TankSize());
    const CivilDate today = seam.Today();
    ConsoleSeam::PrintReport(BrowserReport(shown, db.RecordBuffer.DistUnit(), db.Header,
                                           ReportDateText(today, MonthAbbrevs[today.month])));
    return 0;
}

// Apply of the averages window on the typed range; the texts it would show.
struct AverageRun {
    AveragesState state;
    std::string fromText;
    std::string toText;
};

bool RunAverages(Database& db, const Args& args, AverageRun& run) {
    std::string error;
    const std::string from = args.Value("--from").value_or("");
    const std::string to = args.Value("--to").value_or("");
    if ((!from.empty() && !TypedDate("--from", from, error)) ||
        (!to.empty() && !TypedDate("--to", to, error))) {
        Fail(error);
        return false;
    }
    if (!Open(db)) {
        return false;
    }
    ApplyDisplay display;
    display.ShowFrom = [&run](const std::string& text) { run.fromText = text; };
    display.ShowTo = [&run](const std::string& text) { run.toText = text; };
    return ApplyAverages(db, run.state, from, to, display) == ApplyEnd::Done;
}

int CmdAverage(Database& db, ConsoleSeam& seam, const Args& args) {
    NeedPlain(args, 0, "average takes no arguments besides its options");
    AverageRun run;
    if (!RunAverages(db, args, run)) {
        return 1;
    }
    const AveragesTexts texts = ResultTexts(run.state, ",");
    const bool km = db.Header.TotalsInKm() != 0;
    if (args.Flag("--json")) {
        const ResultsSet& s = run.state.Figures;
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
    in.Today = ReportDateText(seam.Today());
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

int CmdExport(Database& db, const Args& args) {
    NeedPlain(args, 1, "export takes one FILE (- for standard output)");
    const std::string& file = args.plain[0];
    if (file != "-" && ExportPathTooLong(file)) {
        return Fail("the file name " + file + " is longer than 255 characters; nothing was written");
    }
    AverageRun run;
    if (!RunAverages(db, args, run)) {
        return 1;
    }
    if (file == "-") {
        FdOutput out(STDOUT_FILENO);
        const CsvOutcome outcome = WriteCsv(db, run.state, args.Flag("--header"), out);
        if (!outcome.WriteOk) {
            return Fail(std::string("writing the CSV to standard output failed: ") +
                        std::strerror(out.Error()));
        }
        return outcome.ReadOk ? 0 : 1;
    }
    // Written under another name and renamed when complete, so a failure never leaves a file that looks
    // whole.
    const std::string partial = file + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail("cannot create " + file + ": " + std::strerror(errno));
    }
    FdOutput out(fd);
    const CsvOutcome outcome = WriteCsv(db, run.state, args.Flag("--header"), out);
    int error = outcome.WriteOk ? 0 : out.Error();
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0 || !outcome.ReadOk || std::rename(partial.c_str(), file.c_str()) != 0) {
        if (error == 0 && outcome.ReadOk) {
            error = errno;
        }
        std::remove(partial.c_str());
        return outcome.ReadOk
                   ? Fail("writing " + file + " failed: " + std::strerror(error) + "; nothing was written")
                   : 1;
    }
    std::fprintf(stderr, "milebook-cli: %d Selected Results Filed.\n", outcome.Rows);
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
    std::printf("vehicle=%s\ntank=%s\nmpg-high=%s\nmpg-low=%s\ncost-high=%s\ncost-low=%s\ndist-unit=%s\n"
                "cost-mode=%s\ntotals-in-km=%s\nlast-backup=%s\ncurrent-record=%d\nrecords=%d\n",
                Utf8(h.VehicleName()).c_str(), FixedDigits(8, 2, h.TankSize(), ".").c_str(),
                FixedDigits(8, 2, h.MpgHigh(), ".").c_str(), FixedDigits(8, 2, h.MpgLow(), ".").c_str(),
                FixedDigits(8, 2, h.CostHigh(), ".").c_str(), FixedDigits(8, 2, h.CostLow(), ".").c_str(),
                h.DefaultDistUnit() != 0 ? "km" : "miles", h.DefaultCostMode() != 0 ? "per-litre" : "total",
                h.TotalsInKm() != 0 ? "yes" : "no", backup.c_str(), h.CurrentRecord(), records);
}

int CmdSettings(Database& db, const Args& args) {
    std::vector<std::pair<std::string, std::string>> changes;
    for (const std::string& word : args.plain) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) {
            throw UsageError{"settings takes NAME=VALUE pairs, not '" + word + "'"};
        }
        changes.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    if (!Open(db)) {
        return 1;
    }
    if (changes.empty()) {
        PrintSettings(db.Header, db.LastRecordNumber(), args.Flag("--json"));
        return 0;
    }
    const HeaderRecord& h = db.Header;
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
    const std::map<std::string, std::string*> numbers = {{"tank", &entry.tankSize},
                                                         {"mpg-high", &entry.mpgHigh},
                                                         {"mpg-low", &entry.mpgLow},
                                                         {"cost-high", &entry.costHigh},
                                                         {"cost-low", &entry.costLow}};
    for (const auto& [name, value] : changes) {
        if (const auto it = numbers.find(name); it != numbers.end()) {
            std::string box;
            for (char c : value) {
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
            entry.vehicle = stored;
        } else if (name == "dist-unit" && (value == "miles" || value == "km")) {
            entry.distUnit = value == "km" ? 1 : 0;
        } else if (name == "cost-mode" && (value == "total" || value == "per-litre")) {
            entry.costMode = value == "per-litre" ? 1 : 0;
        } else if (name == "totals-in-km" && (value == "yes" || value == "no")) {
            entry.totalsInKm = value == "yes";
        } else {
            throw UsageError{"unknown setting or value: " + name + "=" + value};
        }
    }
    const SetupOutcome outcome = SaveSetup(db, entry);
    if (outcome.result != SetupResult::Saved) {
        return 1;
    }
    db.CloseDatabase();
    return db.IoOk ? 0 : 1;
}

void PrintCounts(const MaintCounts& counts, bool all) {
    std::printf("Old Records: %lld\n", counts.oldRecords);
    if (all) {
        std::printf("New Records: %lld\nGarbage: %lld\n", counts.newRecords, counts.garbage);
    }
}

int CmdMaint(Database& db, ConsoleSeam& seam, const std::string& command, const Args& args) {
    NeedPlain(args, 0, "this command takes no arguments besides its options");
    if (!Open(db)) {
        return 1;
    }
    MaintCounts counts;
    bool done = false;
    if (command == "backup") {
        done = ConfirmBackup(seam) && MakeBackupFile(db, counts);
        if (done) {
            PrintCounts(counts, false);
        }
    } else if (command == "restore") {
        done = ConfirmRestore(seam) && RestoreBackup(db, counts);
        if (done) {
            std::printf("Old Records: %lld\nNew Records: %lld\n", counts.oldRecords, counts.newRecords);
        }
    } else {
        bool deleteGarbage = args.Flag("--delete-garbage");
        done = ConfirmRebuild(seam, deleteGarbage) && RebuildData(db, deleteGarbage, counts);
        if (done) {
            PrintCounts(counts, true);
        }
    }
    // Leaving writes record 0, as leaving the program does: the backup date is kept.
    db.CloseDatabase();
    return done && db.IoOk ? 0 : 1;
}

int CmdCheck(Database& db, const Args& args) {
    NeedPlain(args, 0, "check takes no arguments");
    if (!Open(db)) {
        return 1;
    }
    const std::string path = db.PathOf(DatabaseFileName);
    const std::vector<std::string> damage = FindDamage(path);
    for (const std::string& line : damage) {
        std::printf("%s\n", line.c_str());
    }
    if (!damage.empty()) {
        std::fprintf(stderr, "milebook-cli: %s is damaged: %zu finding%s\n", path.c_str(), damage.size(),
                     damage.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: %d records, no damage found\n", path.c_str(), db.LastRecordNumber());
    return 0;
}

} // namespace

int RunCli(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string folder = ".";
    try {
        size_t i = 0;
        if (i < words.size() && words[i] == "-C") {
            if (i + 1 >= words.size()) {
                throw UsageError{"-C needs a folder"};
            }
            folder = words[i + 1];
            i += 2;
        }
        if (i >= words.size()) {
            throw UsageError{"no command given"};
        }
        const std::string command = words[i];
        const std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        }
        for (const std::string& w : rest) {
            if (w == "--help" || w == "-h") {
                std::fputs(UsageText().c_str(), stdout);
                return 0;
            }
        }
        ConsoleSeam seam(folder);
        Database db(folder, seam);
        if (command == "init") {
            NeedPlain(ParseArgs(rest, {}, {}), 0, "init takes no arguments");
            return CmdInit(db, seam);
        }
        if (command == "calc") {
            return CmdCalc(db, seam, ParseArgs(rest, {"--km", "--per-litre"}, {}));
        }
        if (command == "add") {
            return CmdAdd(db, seam, ParseArgs(rest, {"--km", "--per-litre"}, {"--date", "--note"}));
        }
        if (command == "list") {
            return CmdList(db, ParseArgs(rest, {"--json"}, {"--from", "--to"}));
        }
        if (command == "show") {
            return CmdShow(db, seam, ParseArgs(rest, {"--json"}, {}));
        }
        if (command == "average") {
            return CmdAverage(db, seam, ParseArgs(rest, {"--json"}, {"--from", "--to"}));
        }
        if (command == "export") {
            return CmdExport(db, ParseArgs(rest, {"--header"}, {"--from", "--to"}));
        }
        if (command == "settings") {
            return CmdSettings(db, ParseArgs(rest, {"--json"}, {}));
        }
        if (command == "backup" || command == "restore") {
            return CmdMaint(db, seam, command, ParseArgs(rest, {}, {}));
        }
        if (command == "rebuild") {
            return CmdMaint(db, seam, command, ParseArgs(rest, {"--delete-garbage"}, {}));
        }
        if (command == "import") {
            return CmdImport(db, seam, rest);
        }
        if (command == "check") {
            return CmdCheck(db, ParseArgs(rest, {}, {}));
        }
        throw UsageError{"unknown command " + command};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "milebook-cli: %s\n\n", e.what.c_str());
        std::fputs(UsageText().c_str(), stderr);
        return 2;
    }
}
