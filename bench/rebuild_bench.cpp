// Rebuild of a full database (65,535 records) whose dates run backwards, against cp of the same file,
// measured side by side; beside it the exchange sort that the rebuild's ordering replaces, on the same
// dates. Run by hand: rebuild_bench [folder [--full-exchange]]  (default: a new folder under /tmp).
#include "benchsupport.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"
#include "support/exchangesort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Two records a day, newest first, from 2079 back to 1990; every tenth record garbage.
std::string BackwardsDatabase() {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(MaxRecordCount) * RecordSize);
    HeaderRecord header = HeaderRecord::Defaults();
    // The count includes the header itself, which fills slot 0, so the trips are records 1 to
    // 65,534 and record n starts at byte n * RecordSize.
    header.SetRecordCount(MaxRecordCount);
    bytes.append(reinterpret_cast<const char*>(header.Data()), RecordSize);
    const auto first = std::chrono::sys_days(std::chrono::year(1990) / 1 / 1);
    for (int n = 1; n < MaxRecordCount; ++n) {
        // The halving puts neighbouring records on one day: n = 2 and n = 3 both give 32,766 days
        // after the first of 1990. Record 1 gets 32,767 and the last record 0, so dates never rise
        // as n grows, and the ties show whether a sort keeps equal dates in order.
        const std::chrono::year_month_day day(first + std::chrono::days((MaxRecordCount - n) / 2));
        TripRecord trip;
        trip.SetDistance(300 + n % 50);
        trip.SetFuelLitres(40);
        trip.SetFuelCost(60);
        trip.SetEntryDate(PackDate(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day()))));
        trip.SetGarbageFlag(n % 10 == 0 ? 1 : 0);
        trip.SetNote(1, "trip " + std::to_string(n));
        bytes.append(reinterpret_cast<const char*>(trip.Data()), RecordSize);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes have left its
    // buffer before the caller goes on to sync or copy the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double RunCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // The pointers borrow from args, which outlives the child's start; execvp wants char* but
        // does not write through it.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The clock runs from before the fork until the child is reaped, so process start and exit
    // count towards the time.
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, and the parent sees 127 as a failure and ends the benchmark.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double took = Seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return took;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (argc > 1) {
        // A named folder must exist already; a database in it is overwritten by each run and stays
        // there at the end.
        folder = argv[1];
    } else {
        char pattern[] = "/tmp/rebuild_bench.XXXXXX";
        folder = mkdtemp(pattern);
    }
    const std::string database = folder + "/" + DatabaseFileName;
    const std::string copy = folder + "/cp-copy.dbf";
    const std::string original = BackwardsDatabase();
    bench::QuietSeam seam;
    seam.answer = "Yes";

    constexpr int Runs = 5;
    // Each best is a minimum kept on its own, so the three may come from different runs; the start
    // value is larger than any real time.
    double rebuildBest = 1e9;
    double cpBest = 1e9;
    double cpSyncBest = 1e9;
    for (int run = 0; run < Runs; ++run) {
        // Each run needs the backwards file written afresh, since the rebuild before it has
        // changed the database.
        WriteFile(database, original);
        RunCommand({"sync", database}); // a database at rest, not 16 MB waiting to be written
        cpBest = std::min(cpBest, RunCommand({"cp", database, copy}));
        cpSyncBest = std::min(cpSyncBest, RunCommand({"cp", database, copy}) + RunCommand({"sync", copy}));

        Database db(folder, seam);
        db.OpenDatabase();
        MaintCounts counts;
        // Opening and closing the database stay outside the timed span.
        const auto start = Clock::now();
        if (!RebuildData(db, false, counts)) {
            std::fprintf(stderr, "rebuild failed\n");
            return 1;
        }
        rebuildBest = std::min(rebuildBest, Seconds(Clock::now() - start));
        db.CloseDatabase();
        // Every trip must survive, the 6,553 marked garbage included; a rebuild that dropped some
        // would have done less work than cp.
        if (counts.newRecords != MaxRecordCount - 1) {
            std::fprintf(stderr, "rebuild kept %lld records\n", counts.newRecords);
            return 1;
        }
    }

    // The same dates for the two sorts.
    std::vector<RebuildEntry> index;
    for (int n = 1; n < MaxRecordCount; ++n) {
        DateWord date = 0;
        // The date is taken straight from the untouched image in memory, so the offset must follow
        // the record layout; memcpy copes with any alignment.
        std::memcpy(&date, original.data() + size_t(n) * RecordSize + 250, sizeof date);
        index.push_back({date, uint32_t(n)});
    }
    // Sorting a copy leaves index backwards for the exchange sort below.
    std::vector<RebuildEntry> stable = index;
    auto start = Clock::now();
    SortRebuildIndex(stable);
    const double stableTime = Seconds(Clock::now() - start);
    // The exchange sort is quadratic: on all 65,534 dates it takes many seconds, so by default it runs on
    // the newest quarter (also backwards) and the full time is extrapolated.
    const bool full = argc > 2 && std::strcmp(argv[2], "--full-exchange") == 0;
    const size_t part = full ? index.size() : index.size() / 4;
    std::vector<RebuildEntry> exchanged(index.begin(), index.begin() + long(part));
    std::vector<RebuildEntry> stablePart = exchanged;
    SortRebuildIndex(stablePart);
    start = Clock::now();
    ExchangeSortRebuildIndex(exchanged);
    const double exchangePart = Seconds(Clock::now() - start);
    const double scale = double(index.size()) / double(part);
    // Quadratic work grows with the square of the length: 65,534 / 16,383 is about 4, hence about
    // 16 times the quarter's time. With all dates the scale is 1.
    const double exchangeTime = exchangePart * scale * scale;
    // The timings are comparable only if both sorts give the same sequence, so the untimed stable
    // sort of the same part serves as the reference.
    if (stablePart != exchanged) {
        std::fprintf(stderr, "the two sorts disagree\n");
        return 1;
    }

    std::printf("database: %d records (%zu bytes), dates running backwards, in %s\n", MaxRecordCount,
                original.size(), folder.c_str());
    std::printf("cp                 %8.1f ms\n", cpBest * 1e3);
    std::printf("cp + sync          %8.1f ms\n", cpSyncBest * 1e3);
    std::printf("rebuild            %8.1f ms   %.2fx cp   %.2fx cp + sync   (best of %d; flushed to disk)\n",
                rebuildBest * 1e3, rebuildBest / cpBest, rebuildBest / cpSyncBest, Runs);
    std::printf("sort, stable       %8.3f ms   (the rebuild's ordering of the index)\n", stableTime * 1e3);
    std::printf("sort, exchange     %8.1f ms   %.0fx the stable sort (same order; %s)\n", exchangeTime * 1e3,
                exchangeTime / stableTime, full ? "all dates" : "timed on a quarter of the dates, times 16");
    if (argc <= 1) {
        // rmdir removes only an empty folder, so any further file written there must join this
        // list; a name that does not exist is harmless.
        for (const char* name : {DatabaseFileName, SavedFileName, "cp-copy.dbf"}) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
    }
    return 0;
}
