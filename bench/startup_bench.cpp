// Start-up benchmark, run by hand (not by ctest):
//   startup_bench [RUNS]
// Starts milebook in a scratch folder holding a database, offscreen, until its main window has been
// shown, and the bare Qt Widgets program startup_bare (one empty window) the same way; the two are
// alternated RUNS times (default 15), and the medians and their ratio are printed. The target is a
// ratio within 1.3. A third run starts milebook and switches it to a second vehicle: the switch may
// cost no more than the start.
//
// milebook quits right after showing its main window when the environment variable
// MILEBOOK_QUIT_WHEN_SHOWN is set (to anything); it then writes nothing. Only main() reads it.
#include "benchsupport.h"
#include "store/records.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run of the program in the folder, in milliseconds; negative when it failed.
double TimeRun(const std::string& program, const std::string& folder, const std::string& switchTo = {}) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "MILEBOOK_QUIT_WHEN_SHOWN=1",
                                    "LC_ALL=C.UTF-8"};
    if (!switchTo.empty()) {
        env.push_back("MILEBOOK_SWITCH_TO=" + switchTo);
    }
    for (const char* name : {"HOME", "PATH", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    char folderTemplate[] = "/tmp/milebook-startup-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dbPath = std::string(folder) + "/Milebook.dbf";
    {
        // A database of a few years of fill-ups.
        std::ofstream db(dbPath, std::ios::binary);
        HeaderRecord header = HeaderRecord::Defaults();
        header.SetRecordCount(201);
        db.write(reinterpret_cast<const char*>(header.Data()), RecordSize);
        TripRecord trip;
        trip.SetDistance(300);
        trip.SetFuelLitres(40);
        trip.SetFuelCost(60);
        for (int i = 0; i < 200; ++i) {
            db.write(reinterpret_cast<const char*>(trip.Data()), RecordSize);
        }
    }

    // A second vehicle's folder, the same log, for the switch.
    const std::string other = std::string(folder) + "/other";
    mkdir(other.c_str(), 0755);
    {
        std::ifstream from(dbPath, std::ios::binary);
        std::ofstream to(other + "/Milebook.dbf", std::ios::binary);
        to << from.rdbuf();
    }

    std::vector<double> milebook, bare, switched;
    TimeRun(MILEBOOK_PROGRAM, folder); // warm the caches for both
    TimeRun(BARE_PROGRAM, folder);
    TimeRun(MILEBOOK_PROGRAM, folder, other);
    for (int i = 0; i < runs; ++i) {
        const double m = TimeRun(MILEBOOK_PROGRAM, folder);
        const double b = TimeRun(BARE_PROGRAM, folder);
        const double s = TimeRun(MILEBOOK_PROGRAM, folder, other);
        if (m < 0 || b < 0 || s < 0) {
            std::fprintf(stderr, "startup_bench: a run failed (milebook %.1f, bare %.1f, switch %.1f)\n", m,
                         b, s);
            return 1;
        }
        milebook.push_back(m);
        bare.push_back(b);
        switched.push_back(s);
    }
    std::remove((other + "/Milebook.dbf").c_str());
    rmdir(other.c_str());
    std::remove(dbPath.c_str());
    rmdir(folder);

    const double m = bench::Median(milebook);
    const double b = bench::Median(bare);
    std::printf("start to main window shown, offscreen, median of %d runs:\n", runs);
    std::printf("  milebook        %8.1f ms\n", m);
    std::printf("  bare Qt window  %8.1f ms\n", b);
    std::printf("  ratio           %8.2f (target: 1.30 or less)\n", m / b);
    // A switch: the start, then the second vehicle opened as a start opens one, until its main window
    // is shown. What the switch adds is set against the start itself.
    const double s = bench::Median(switched);
    std::printf("start, then a switch to another vehicle, median of %d runs:\n", runs);
    std::printf("  start + switch  %8.1f ms\n", s);
    std::printf("  the switch      %8.1f ms, %.2f of a start (target: 1.00 or less)\n", s - m, (s - m) / m);
    return 0;
}
