// Benchmark of the browser's text search, run by hand (not by ctest):
//   search_bench           a text-search Find that passes all records of a 65,535-record file without a
//                          match, against `grep -c` of the same text over the same file, each as a whole
//                          process, alternated, medians and their ratio printed (target at most 3)
// Internal: search_bench find-once FOLDER TEXT (one Find, used by the comparison).
#include "benchsupport.h"
#include "browse/dataunitcore.h"
#include "store/datasets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* Missing = "Zanzibar";

// Every record carries three full-length notes, so the search has all the text there is to read.
std::string MakeDatabase() {
    const char* const places[] = {"ring road services", "Inverness depot", "ferry terminal at Uig",
                                  "supermarket on the bypass", "motorway north of Carlisle"};
    return bench::WriteDatabase([&places](int n, TripRecord& t) {
        t.SetDistance(300 + n % 97);
        t.SetFuelLitres(40);
        t.SetFuelCost(60);
        t.SetEntryDate(PackDate(2000 + n % 50, 1 + n % 12, 1 + n % 28));
        for (int k = 1; k <= 3; ++k) {
            std::string note = "Fill-up " + std::to_string(n) + " at the " + places[(n + k) % 5] +
                               ", tyres and oil checked, all well";
            note.resize(TripRecord::NoteCapacity, '.');
            t.SetNote(k, note);
        }
    });
}

// What a Find does when nothing matches: scan records 1 to the last, then read the record on display again.
int FindOnce(const std::string& folder, const std::string& text) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    TripRecord buffer;
    const FoundNote found = FindNextNote(db, 0, text, buffer);
    db.ReadRecord(1, buffer);
    std::printf("%d\n", found.recordNo);
    return found.recordNo == 0 ? 0 : 1;
}

void Compare(const char* self) {
    const std::string folder = MakeDatabase();
    const std::string file = folder + "/Milebook.dbf";
    std::vector<double> find, grep;
    for (int i = 0; i < 21; ++i) {
        find.push_back(bench::RunSeconds({self, "find-once", folder, Missing}));
        grep.push_back(bench::RunSeconds({"grep", "-c", Missing, file}, "/dev/null", true));
    }
    const double f = bench::Median(find), g = bench::Median(grep);
    std::printf("text search of 65,535 records, no match: %.2f ms (median of 21 runs)\n", f * 1e3);
    std::printf("grep -c of the same text and file:       %.2f ms\n", g * 1e3);
    std::printf("ratio find / grep:                       %.2f (target at most 3)\n", f / g);
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "find-once") == 0) {
        return FindOnce(argv[2], argv[3]);
    }
    Compare(argv[0]);
    return 0;
}
