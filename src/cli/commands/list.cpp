// milebook-cli list: one line (or one JSON object) per record of a date range.
#include "browse/dataunitcore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/jsontext.h"
#include "cli/rangeargs.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/safetext.h"
#include "store/units.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Scans the whole database from record 1 and prints the records whose entry date lies within the
// range, both ends included. CmdList settles the range before it opens the database, then reads
// one record at a time and prints it at once as a text line or a JSON array element. Nothing is
// collected, so lines already printed stay printed when a later read fails.
struct ListArgs {
    RangeArgs range;
    bool json = false;
};

// "I" for invalid, "G" for garbage, "-" for a mark not set.
std::string Marks(const TripRecord& r) {
    // The result always has two characters, which keeps the note column aligned: "IG" for both
    // marks, "-G" for garbage alone.
    return std::string(r.InvalidFlag() != 0 ? "I" : "-") + (r.GarbageFlag() != 0 ? "G" : "-");
}

int CmdList(CliContext& ctx, const ListArgs& args) {
    std::string error;
    DateWord from = 0, to = 0;
    if (!RangeDates(args.range, from, to, error)) {
        return Fail(error);
    }
    Database& db = ctx.Db();
    if (!OpenReader(db)) {
        return 1;
    }
    if (args.json) {
        std::printf("[");
    }
    const Units units = UnitsOf(db.Header);
    TripRecord r;
    nlohmann::ordered_json json; // one object for every record
    int n = 0;
    bool first = true;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        ++n;
        if (r.EntryDate() < from || r.EntryDate() > to) {
            continue;
        }
        if (args.json) {
            SetRecordJson(json, n, r, db.Header.TankSize());
            std::printf("%s\n  %s", first ? "" : ",", JsonLine(json).c_str());
            first = false;
            continue;
        }
        BrowserFigures shown;
        // The fuel and the economy in the driver's units ("L" and miles per UK gallon by default).
        // After a missed fill-up the distance covers fuel the log never saw: its economy is no figure of
        // the car's, and the averages leave it out.
        const bool figures = WorkOutFigures(shown, r, db.Header.TankSize());
        const std::string mpg = r.AfterMissed() ? "missed"
                                : figures       ? PanelFigure(EconomyOf(shown.Results, units.economy), 2)
                                                : "-";
        std::printf("%5d  %-11s  %9s %-5s  %8s %s  %9s  %7s  %s  %s\n", n, DateText(r.EntryDate(), 0).c_str(),
                    PlainFixed(8, 2, r.Distance(), ".").c_str(), r.DistUnit() != 0 ? "Kms" : "Miles",
                    PlainFixed(8, 2, FromLitres(r.FuelLitres(), units.fuel), ".").c_str(),
                    units.fuel == FuelUnit::Litres ? "L" : "G", PlainFixed(8, 2, r.FuelCost(), ".").c_str(),
                    mpg.c_str(), Marks(r).c_str(), EscapedStored(r.Note(1)).c_str());
    }
    if (args.json) {
        std::printf("%s]\n", first ? "" : "\n");
    }
    if (db.ScanError() != 0) {
        return Fail("reading " + db.PathOf(DatabaseFileName) + " failed after record " + std::to_string(n) +
                    ": " + ErrorText(db.ScanError()));
    }
    return 0;
}

} // namespace

void RegisterList(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<ListArgs>();
    CLI::App* command = AddCommand(app, ctx, "list [--from DDMMYY] [--to DDMMYY] [--json]",
                                   {"one line per record: number, date, distance, litres, cost,",
                                    "miles per gallon (\"missed\" after a missed fill-up: left out",
                                    "of the averages), marks (I invalid, G garbage), first note"},
                                   [&ctx, args] { return CmdList(ctx, *args); });
    AddRangeArgs(command, args->range);
    command->add_flag("--json", args->json, "write JSON");
}
