// milebook-cli stats: the statistics of the fill-ups of a date range, as lines to read or as JSON.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/jsontext.h"
#include "cli/rangeargs.h"
#include "garage/garage.h"
#include "store/datasets.h"
#include "store/safetext.h"
#include "store/units.h"
#include "trends/trendscore.h"

#include <cstdio>
#include <memory>

namespace {

// The options of both forms of the command: the range applies to either, and all chooses between
// one database and the whole vehicle list.
struct StatsArgs {
    RangeArgs range;
    bool json = false;
    bool all = false;
};

// Every vehicle of the list over the range, side by side, and the household's totals.
int CmdStatsAll(CliContext& ctx, const StatsArgs& args) {
    std::string error;
    DateWord from = 0;
    DateWord to = 0;
    // Turns the typed range into two dates before the list is loaded, so a bad date is refused
    // without any log being read.
    if (!RangeDates(args.range, from, to, error)) {
        return Fail(error);
    }
    Garage garage;
    if (!LoadGarage(ctx, garage)) {
        return 1;
    }
    Household household;
    std::vector<std::string> notes;
    const bool read = ReadHousehold(garage, {from, to}, household, notes);
    // Printed before the result is looked at, so the notes still reach standard error when the
    // read fails. They stay off standard output, which may be JSON going to another program.
    for (const std::string& note : notes) {
        std::fprintf(stderr, "milebook-cli: %s\n", ControlsShown(note).c_str());
    }
    if (!read) {
        return 1;
    }
    // The list refuses names and folders with control characters; a hand-edited one is still not printed raw.
    const std::string text =
        args.json ? HouseholdJson(household) : ControlsShown(HouseholdText(household), true);
    // A short count catches a failed write, but small texts may only reach the stdio buffer; the
    // flush sends them on, so a full disk gives status 1 here instead of passing unnoticed.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("milebook-cli: writing the statistics failed");
        return 1;
    }
    return 0;
}

int CmdStats(CliContext& ctx, const StatsArgs& args) {
    // Branches before ctx.Db() is called, as the household form works from the vehicle list and
    // not from the one database.
    if (args.all) {
        return CmdStatsAll(ctx, args);
    }
    Database& db = ctx.Db();
    AverageRun run;
    if (!RunAverages(db, args.range, run)) {
        return 1;
    }
    Trends trends;
    TripRecord buffer;
    // Scans the bounds RunAverages left in run.state, not the typed options, so the figures cover
    // the same range as the fromText and toText printed with them.
    if (!ReadTrends(db, {run.state.RangeStart, run.state.RangeEnd}, buffer, trends)) {
        return 1; // reported by the scan
    }
    // Both outputs are built from this one result, so they cannot differ in their figures. With no
    // fill-ups in the range, StatsJson writes "fillUps": 0 and the months, and leaves out the
    // price, economy and cost keys.
    const TrendsStats stats = StatsOf(trends);
    const std::string text = args.json
                                 ? StatsJson(trends, stats)
                                 : StatsText(trends, stats, run.fromText, run.toText, UnitsOf(db.Header));
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("milebook-cli: writing the statistics failed");
        return 1;
    }
    return 0;
}

} // namespace

void RegisterStats(CLI::App& app, CliContext& ctx) {
    // The callback's copy keeps the options alive until the command runs; ctx is captured by
    // reference and must itself outlive the parse.
    auto args = std::make_shared<StatsArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "stats [--from DDMMYY] [--to DDMMYY] [--all] [--json]",
                   {"fill-ups of the range: best, worst and median miles per gallon,",
                    "lowest and highest price per litre, cost per mile and per km,",
                    "litres per 100 km, and totals per month; --all: every vehicle",
                    "of the vehicle list, its totals and the household's, and the", "cost per month of each"},
                   [&ctx, args] { return CmdStats(ctx, *args); });
    AddRangeArgs(command, args->range);
    command->add_flag("--json", args->json, "write JSON");
    command->add_flag("--all", args->all, "every vehicle of the vehicle list, and the household's totals");
}
