/*
 * Scans the records of the range held in `state`, works out the statistics and writes them to
 * standard output as one text.
 */
#include "cli/stats.h"

#include "store/datasets.h"
#include "trends/trendscore.h"

#include <cstdio>

int PrintStats(Database& db, const AveragesState& state, const std::string& fromText,
               const std::string& toText, bool json) {
    Trends trends;
    TripRecord buffer;
    if (!ReadTrends(db, {state.RangeStart, state.RangeEnd}, buffer, trends)) {
        return 1; // reported by the scan
    }
    const TrendsStats stats = StatsOf(trends);
    const std::string text = json ? StatsJson(trends, stats) : StatsText(trends, stats, fromText, toText);
    // The flush is checked as well, because buffered output may fail only when it is really
    // written.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::perror("milebook-cli: writing the statistics failed");
        return 1;
    }
    return 0;
}
