#pragma once

#include "average/averagecore.h"
#include "store/calendar.h"

#include <string>

namespace CLI {
class App;
}
class Database;

// list, average, stats and export: a date range whose bounds may each be left open.
struct RangeArgs {
    std::string from;
    std::string to;
};

// Adds --from and --to to `command`.
void AddRangeArgs(CLI::App* command, RangeArgs& range);

// The range as date words, an open bound as the first or last date there is. False with the reason in
// `error` when a bound is not a date.
bool RangeDates(const RangeArgs& range, DateWord& from, DateWord& to, std::string& error);

// The averages window's Apply on the typed range, and the texts it would show in its date boxes.
struct AverageRun {
    AveragesState state;
    std::string fromText;
    std::string toText;
};

// Opens the database to read and runs the Apply. False (and said) when a bound is not a date, the
// database cannot be opened or the Apply stops.
bool RunAverages(Database& db, const RangeArgs& range, AverageRun& run);
