// Benchmarks of the store, run by hand (not by ctest):
//   store_bench            both benchmarks below
//   store_bench scan       a full sequential scan of a 65,535-record file against `cat FILE >/dev/null`,
//                          each as a whole process, alternated, medians and their ratio printed
//   store_bench real48     Real48 write + read round trips per second on one core
//   store_bench make FOLDER  writes a 65,535-record Milebook.dbf into FOLDER (for the other benchmarks)
//   store_bench sql FOLDER   prints the trips of FOLDER/Milebook.dbf as SQL for sqlite3
// Internal: store_bench scan-once FOLDER (one scan, used by the comparison).
#include "benchsupport.h"
#include "store/datasets.h"
#include "store/real48.h"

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

std::string MakeDatabase(const std::string& folder = {}) {
    return bench::WriteDatabase(
        [](int n, TripRecord& t) {
            t.SetDistance(300 + n % 97);
            t.SetFuelLitres(40);
            t.SetFuelCost(60);
            t.SetDistUnit(n % 5 == 0 ? 1 : 0);
            t.SetInvalidFlag(n % 17 == 0 ? 1 : 0);
            t.SetEntryDate(PackDate(2000 + n % 50, 1 + n % 12, 1 + n % 28));
            t.SetNote(1, "fill-up " + std::to_string(n));
        },
        folder);
}

// The trips as a table for sqlite3, with the distance already in miles as the averages take it.
int PrintSql(const std::string& folder) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    std::printf(
        "CREATE TABLE trips(entry INTEGER, day TEXT, miles REAL, litres REAL, cost REAL, invalid INTEGER, "
        "garbage INTEGER);\nBEGIN;\n");
    TripRecord r;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        const CivilDate d = UnpackDate(r.EntryDate());
        const double miles = r.DistUnit() != 0 ? Round48(r.Distance() * 0.62137119) : r.Distance();
        std::printf("INSERT INTO trips VALUES(%u,'%02d-%02d-%02d',%.17g,%.17g,%.17g,%u,%u);\n", r.EntryDate(),
                    d.day, d.month, d.year % 100, miles, r.FuelLitres(), r.FuelCost(), r.InvalidFlag(),
                    r.GarbageFlag());
    }
    std::printf("COMMIT;\n");
    return 0;
}

int ScanOnce(const std::string& folder) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    TripRecord r;
    long long records = 0;
    unsigned sum = 0;
    db.SeekRecord(1);
    while (!db.AtEndOfFile()) {
        db.ReadNextRecord(r);
        sum += r.EntryDate();
        ++records;
    }
    std::printf("%lld %u\n", records, sum);
    return records == 65534 ? 0 : 1;
}

void CompareScan(const char* self) {
    const std::string folder = MakeDatabase();
    const std::string file = folder + "/Milebook.dbf";
    std::vector<double> scan, cat;
    for (int i = 0; i < 21; ++i) {
        scan.push_back(bench::RunSeconds({self, "scan-once", folder}, "/dev/null"));
        cat.push_back(bench::RunSeconds({"cat", file}, "/dev/null"));
    }
    const double s = bench::Median(scan), c = bench::Median(cat);
    std::printf("scan of 65,535 records: %.2f ms (median of 21 runs)\n", s * 1e3);
    std::printf("cat of the same file:   %.2f ms\n", c * 1e3);
    std::printf("ratio scan / cat:       %.2f (target at most 2)\n", s / c);
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

void Real48Throughput() {
    constexpr int Count = 100'000'000;
    uint8_t b[6];
    double total = 0;
    double v = 0.001;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Count; ++i) {
        WriteReal48(v, b);
        total += ReadReal48(b);
        v += 0.37;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Real48 write + read: %.1f million a second (target at least 50; checksum %g)\n",
                Count / seconds / 1e6, total);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "all";
    if (mode == "scan-once" && argc > 2) {
        return ScanOnce(argv[2]);
    }
    if (mode == "make" && argc > 2) {
        MakeDatabase(argv[2]);
        return 0;
    }
    if (mode == "sql" && argc > 2) {
        return PrintSql(argv[2]);
    }
    if (mode == "scan" || mode == "all") {
        CompareScan(argv[0]);
    }
    if (mode == "real48" || mode == "all") {
        Real48Throughput();
    }
    return 0;
}
