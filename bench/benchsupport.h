#pragma once

// Shared by the benchmarks (and the fuzz target's seam): a quiet seam, full databases, and timing of
// whole processes run side by side.

#include "store/datasets.h"
#include "store/quietseam.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

using ::QuietSeam;


// A Milebook.dbf of 65,535 records (the most a file holds) in `folder`, or in a new folder when none is
// named: the default header and the trips that `fill` makes of zero-filled records 1 to 65,534.
inline std::string WriteDatabase(const std::function<void(int, TripRecord&)>& fill, std::string folder = {}) {
    if (folder.empty()) {
        char name[] = "/tmp/milebook-bench-XXXXXX";
        folder = mkdtemp(name);
    }
    std::vector<uint8_t> bytes(size_t{MaxRecordCount} * RecordSize);
    HeaderRecord h = HeaderRecord::Defaults();
    h.SetRecordCount(MaxRecordCount);
    std::memcpy(bytes.data(), h.Data(), RecordSize);
    for (int n = 1; n < MaxRecordCount; ++n) {
        TripRecord t;
        fill(n, t);
        std::memcpy(bytes.data() + size_t(n) * RecordSize, t.Data(), RecordSize);
    }
    FILE* f = std::fopen((folder + "/Milebook.dbf").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return folder;
}

// Fill-ups over fifty years, every fifth in kilometres, some marked invalid or garbage, some with no
// fuel, so that every test of the averages' range applies.
inline std::string MakeDatabase() {
    return WriteDatabase([](int n, TripRecord& t) {
        t.SetDistance(250 + (n * 37) % 400 + (n % 100) / 100.0);
        t.SetFuelLitres(n % 101 == 0 ? 0 : 30 + (n * 11) % 25 + (n % 10) / 10.0);
        t.SetFuelCost(40 + (n * 13) % 45 + (n % 100) / 100.0);
        t.SetDistUnit(n % 5 == 0 ? 1 : 0);
        t.SetInvalidFlag(n % 17 == 0 ? 1 : 0);
        t.SetGarbageFlag(n % 23 == 0 ? 1 : 0);
        t.SetEntryDate(PackDate(2000 + n % 50, 1 + n % 12, 1 + n % 28));
        t.SetNote(1, "fill-up " + std::to_string(n));
    });
}

// Wall time of one process, its standard output sent to `stdoutPath`. A process that fails ends the
// benchmark, unless `anyStatus` (grep -c exits 1 when it finds nothing).
inline double RunSeconds(std::vector<std::string> args, const char* stdoutPath = "/dev/null",
                         bool anyStatus = false) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !anyStatus)) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the two commands alternately `rounds` times and prints their medians and the ratio.
inline double Compare(const char* title, const std::vector<std::string>& ours, const char* ourOut,
                      const char* theirName, const std::vector<std::string>& theirs, const char* theirOut,
                      int rounds = 9) {
    RunSeconds(ours, ourOut); // warm the page cache for both
    RunSeconds(theirs, theirOut);
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(RunSeconds(ours, ourOut));
        b.push_back(RunSeconds(theirs, theirOut));
    }
    const double ratio = Median(a) / Median(b);
    std::printf("%s\n  milebook %8.2f ms\n  %-8s %8.2f ms\n  ratio    %8.2f\n", title, Median(a) * 1000,
                theirName, Median(b) * 1000, ratio);
    return ratio;
}

inline std::string Self() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

} // namespace bench
