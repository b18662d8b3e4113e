// The CSV export of a 65,535-record Milebook.dbf (every record in range, no header) against sqlite3
// writing the same rows (same columns, two decimals, CR LF) from a table of the same records. Both run
// as whole processes, alternated; the medians and their ratio are printed. Target: no slower than
// sqlite3. Run by hand: export_bench. Internal: export_bench export-once FOLDER OUT, export_bench sql FOLDER.
#include "average/averagecore.h"
#include "benchsupport.h"
#include "store/oddprocs.h"

#include <fstream>
#include <sstream>

namespace {

// The trips as a table for sqlite3: the stored fields, the distance in its own unit.
int PrintSql(const std::string& folder) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    std::printf(
        "CREATE TABLE trips(entry INTEGER, day TEXT, distance REAL, unit INTEGER, litres REAL, cost REAL, "
        "invalid INTEGER, garbage INTEGER);\nBEGIN;\n");
    TripRecord r;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        std::printf("INSERT INTO trips VALUES(%u,'%s',%.17g,%u,%.17g,%.17g,%u,%u);\n", r.EntryDate(),
                    DateTextShort(r.EntryDate()).c_str(), r.Distance(), r.DistUnit(), r.FuelLitres(),
                    r.FuelCost(), r.InvalidFlag(), r.GarbageFlag());
    }
    std::printf("COMMIT;\n");
    return 0;
}

int ExportOnce(const std::string& folder, const std::string& out) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    AveragesState state;
    state.RangeStart = 0;
    state.RangeEnd = 0xFFFF;
    state.RecordsFound = 1;
    return FileResults(db, state, out) > 0 ? 0 : 1;
}

constexpr const char* Query =
    "SELECT day, printf('%.2f', m), printf('%.2f', litres), printf('%.2f', cost), "
    "printf('%.2f', m / litres * 4.546092) FROM (SELECT *, CASE WHEN unit <> 0 THEN distance * 0.62137119 "
    "ELSE distance END AS m FROM trips) WHERE entry BETWEEN 0 AND 65535 AND invalid = 0 AND garbage = 0 "
    "AND abs(litres) >= 0.009 AND abs(distance) >= 0.009 ORDER BY rowid;";

long Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "sql") == 0) {
        return PrintSql(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "export-once") == 0) {
        return ExportOnce(argv[2], argv[3]);
    }
    const std::string folder = bench::MakeDatabase();
    const std::string sql = folder + "/trips.sql";
    const std::string table = folder + "/trips.sqlite";
    bench::RunSeconds({bench::Self(), "sql", folder}, sql.c_str());
    if (std::system(("sqlite3 -batch '" + table + "' < '" + sql + "'").c_str()) != 0) {
        std::fprintf(stderr, "sqlite3 could not load the table\n");
        return 1;
    }
    const std::string ours = folder + "/milebook.csv";
    const std::string theirs = folder + "/sqlite3.csv";
    const double ratio = bench::Compare(
        "CSV export of 65,535 records", {bench::Self(), "export-once", folder, ours}, "/dev/null", "sqlite3",
        {"sqlite3", "-batch", table, ".mode list", ".separator , \"\\r\\n\"", ".output " + theirs, Query},
        "/dev/null");
    std::printf("  rows     milebook %ld, sqlite3 %ld\n", Lines(ours), Lines(theirs));
    std::printf("  target   no slower than sqlite3: %s\n", ratio <= 1.0 ? "met" : "NOT met");
    for (const std::string& f : {ours, theirs, sql, table, folder + "/Milebook.dbf"}) {
        std::remove(f.c_str());
    }
    rmdir(folder.c_str());
    return 0;
}
