// The CSV export of a 65,535-record Milebook.dbf (every record in range, no header) against sqlite3
// writing the same rows (same columns, two decimals, CR LF) from a table of the same records. Both run
// as whole processes, alternated; the medians and their ratio are printed. Our export flushes its file
// and its folder before it reports success, so sqlite3 is timed twice: as it is (it leaves its output in
// the page cache), and followed by the same two flushes, which is the same durable work. Target: no
// slower than sqlite3 doing the same durable work. Run by hand: export_bench. Internal: export_bench
// export-once FOLDER OUT, export_bench sql FOLDER, export_bench then-flush FILE COMMAND...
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

// Runs COMMAND, then flushes FILE and the folder that holds it, as our export does before it says "done".
int ThenFlush(const std::string& file, const std::vector<std::string>& command) {
    bench::RunSeconds(command, "/dev/null");
    const std::string folder = file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
    for (const std::string& path : {file, folder.empty() ? std::string(".") : folder}) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        close(fd);
    }
    return 0;
}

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
    if (argc >= 4 && std::strcmp(argv[1], "then-flush") == 0) {
        return ThenFlush(argv[2], std::vector<std::string>(argv + 3, argv + argc));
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
    const std::vector<std::string> sqlite = {
        "sqlite3", "-batch", table, ".mode list", ".separator , \"\\r\\n\"", ".output " + theirs, Query};
    std::vector<std::string> durable = {bench::Self(), "then-flush", theirs};
    durable.insert(durable.end(), sqlite.begin(), sqlite.end());
    bench::Compare("CSV export of 65,535 records, sqlite3 without a flush (not the same work)",
                   {bench::Self(), "export-once", folder, ours}, "/dev/null", "sqlite3", sqlite, "/dev/null");
    const double ratio = bench::Compare(
        "CSV export of 65,535 records, sqlite3 followed by a flush of its file and folder (the same work)",
        {bench::Self(), "export-once", folder, ours}, "/dev/null", "sqlite3", durable, "/dev/null");
    std::printf("  rows     milebook %ld, sqlite3 %ld\n", Lines(ours), Lines(theirs));
    std::printf("  target   no slower than sqlite3 doing the same durable work: %s\n",
                ratio <= 1.0 ? "met" : "NOT met");
    for (const std::string& f : {ours, theirs, sql, table, folder + "/Milebook.dbf"}) {
        std::remove(f.c_str());
    }
    rmdir(folder.c_str());
    return 0;
}
