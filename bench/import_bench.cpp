// Importing a CSV file of 65,534 fill-ups (all a database can hold after its header) into an empty
// Milebook.dbf, against sqlite3 .import of the same file into a new table. Both run as whole processes,
// alternated, each on a fresh target; the medians and their ratio are printed. Target: at most 1x sqlite3.
// Run by hand: import_bench. Internal: import_bench import-once FOLDER CSV.
#include "benchsupport.h"
#include "import/importcore.h"

#include <fstream>

namespace {

constexpr int Rows = MaxRecordCount - 1;

int ImportOnce(const std::string& folder, const std::string& csv) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    const ImportPlan plan = PlanImportFile(db, csv, {});
    if (plan.Refused() || plan.rows.size() != static_cast<size_t>(Rows) || !WriteImport(db, plan)) {
        std::fprintf(stderr, "%s", ImportSummary(plan, 5).c_str());
        return 1;
    }
    db.CloseDatabase();
    return db.IoOk ? 0 : 1;
}

// A spreadsheet's log: day-first dates over fifty years, a distance, litres, a total cost and a note.
void WriteCsv(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "Date,Miles,Litres,Total Cost,Notes\r\n";
    char line[128];
    for (int n = 1; n <= Rows; ++n) {
        std::snprintf(line, sizeof line, "%02d/%02d/%04d,%.2f,%.2f,%.2f,fill-up %d\r\n", 1 + n % 28,
                      1 + n % 12, 1980 + n % 50, 250 + (n * 37) % 400 + (n % 100) / 100.0,
                      30 + (n * 11) % 25 + (n % 10) / 10.0, 40 + (n * 13) % 45 + (n % 100) / 100.0, n);
        out << line;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "import-once") == 0) {
        return ImportOnce(argv[2], argv[3]);
    }
    char name[] = "/tmp/milebook-import-bench-XXXXXX";
    const std::string folder = mkdtemp(name);
    const std::string csv = folder + "/log.csv";
    const std::string database = folder + "/Milebook.dbf";
    const std::string table = folder + "/log.sqlite";
    WriteCsv(csv);
    const HeaderRecord empty = HeaderRecord::Defaults();
    auto fresh = [&]() {
        std::ofstream(database, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(empty.Data()), RecordSize);
        for (const char* leftover : {"/Milebook.Sav", "/log.sqlite", "/log.sqlite-journal"}) {
            std::remove((folder + leftover).c_str());
        }
    };
    const std::vector<std::string> ours = {bench::Self(), "import-once", folder, csv};
    const std::vector<std::string> theirs = {"sqlite3", "-batch", table, ".import --csv " + csv + " log"};
    fresh();
    bench::RunSeconds(ours); // warms the page cache for both
    fresh();
    bench::RunSeconds(theirs);
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < 9; ++i) {
        fresh();
        a.push_back(bench::RunSeconds(ours));
        fresh();
        b.push_back(bench::RunSeconds(theirs));
    }
    const double ratio = bench::Median(a) / bench::Median(b);
    std::printf("Import of %d CSV rows into an empty database\n  milebook %8.2f ms\n  sqlite3  %8.2f ms\n"
                "  ratio    %8.2f\n",
                Rows, bench::Median(a) * 1000, bench::Median(b) * 1000, ratio);
    std::printf("  target   at most 1x sqlite3: %s\n", ratio <= 1.0 ? "met" : "NOT met");
    fresh();
    for (const std::string& f : {csv, database}) {
        std::remove(f.c_str());
    }
    rmdir(folder.c_str());
    return 0;
}
