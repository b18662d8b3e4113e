/*
 * Takes a date range from the command line and runs the averages' Apply on it. CLI11 writes into
 * RangeArgs while it parses, so that struct must still exist then. RunAverages checks the dates
 * before it opens the database, so a mistyped bound is reported without touching the file.
 */
#include "cli/rangeargs.h"

#include "cli/clirun.h"
#include "cli/typedvalues.h"
#include "store/typeddate.h"

#include <CLI/CLI.hpp>

void AddRangeArgs(CLI::App* command, RangeArgs& range) {
    command->add_option("--from", range.from, "first date of the range")->type_name("DATE");
    command->add_option("--to", range.to, "last date of the range")->type_name("DATE");
}

bool RangeDates(const RangeArgs& range, DateWord& from, DateWord& to, std::string& error) {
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
    if (!RangeDates(range, from, to, error)) {
        Fail(error);
        return false;
    }
    if (!OpenReader(db)) {
        return false;
    }
    ApplyDisplay display;
    display.ShowFrom = [&run](const std::string& text) { run.fromText = text; };
    display.ShowTo = [&run](const std::string& text) { run.toText = text; };
    // Apply gets the bounds as typed, not the date words: `from` and `to` above serve only to
    // refuse a bad date early.
    return ApplyAverages(db, run.state, range.from, range.to, display, SystemDateStyle()) == ApplyEnd::Done;
}
