// `milebook-cli stats --all` over a garage of ten vehicles, each with a full Milebook.dbf (65,535
// records), against sqlite3 grouping the same 655,340 rows of one table by vehicle: each vehicle's
// fill-ups, miles, litres, cost, mpg and cost per mile under the averages' filter, the household's sums
// of those, and each vehicle's cost per month. The table is built beforehand and not timed. Both run as
// whole processes, alternated, 9 times each after a warm-up; the medians and their ratio are printed.
// Target: at most 1x sqlite3. Run by hand: household_bench.
#include "benchsupport.h"
#include "store/calendar.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr int VehicleCount = 10;

// Each vehicle drives its own way: its own distances, prices, share of kilometre records, invalid and
// garbage marks and years, and a few records whose date is no calendar day (no month).
void FillVehicle(int v, int n, TripRecord& t) {
    t.SetDistance(150 + (n * (37 + 2 * v)) % (300 + 20 * v) + (n % 100) / 100.0);
    t.SetFuelLitres(n % (101 + v) == 0 ? 0 : 25 + (n * (11 + v)) % 30 + (n % 10) / 10.0);
    t.SetFuelCost(35 + (n * (13 + v)) % 50 + (n % 100) / 100.0);
    t.SetDistUnit((n + v) % (3 + v % 4) == 0 ? 1 : 0);
    t.SetInvalidFlag(n % (17 + v) == 0 ? 1 : 0);
    t.SetGarbageFlag(n % (23 + v) == 0 ? 1 : 0);
    t.SetEntryDate(n % (997 + v) == 0 ? 0 : PackDate(1985 + v + n % 40, 1 + (n / 3 + v) % 12, 1 + n % 28));
    t.SetNote(1, "fill-up " + std::to_string(n));
}

// The vehicle's records as CSV rows for the table, read back through the store so that both sides see
// the stored values.
void AppendRows(std::FILE* out, const std::string& name, const std::string& folder) {
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenForReading();
    TripRecord r;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        std::fprintf(out, "%s,%u,%s,%.17g,%u,%.17g,%.17g,%u,%u\n", name.c_str(), r.EntryDate(),
                     IsoDateText(r.EntryDate()).c_str(), r.Distance(), r.DistUnit(), r.FuelLitres(),
                     r.FuelCost(), r.InvalidFlag(), r.GarbageFlag());
    }
    db.CloseFile();
}

// The fill-ups the averages take (a kilometre distance in miles), totalled per vehicle and for the
// household, then each vehicle's cost per calendar month.
constexpr const char* Query =
    "CREATE TEMP VIEW usable AS SELECT vehicle, day, CASE WHEN unit <> 0 THEN distance * 0.62137119 "
    "ELSE distance END AS miles, litres, cost FROM trips WHERE entry BETWEEN 0 AND 65535 AND invalid = 0 "
    "AND garbage = 0 AND abs(litres) >= 0.009 AND abs(distance) >= 0.009;"
    "WITH v AS (SELECT vehicle, count(*) AS n, sum(miles) AS m, sum(litres) AS l, sum(cost) AS c FROM usable "
    "GROUP BY vehicle), t AS (SELECT * FROM v UNION ALL SELECT 'Household', sum(n), sum(m), sum(l), sum(c) "
    "FROM v) SELECT vehicle, n, printf('%.2f', m), printf('%.2f', l), printf('%.2f', c), "
    "printf('%.2f', m / l * 4.546092), printf('%.3f', c / m) FROM t;"
    "SELECT vehicle, strftime('%Y-%m', day) AS month, printf('%.2f', sum(cost)) FROM usable WHERE day <> '' "
    "GROUP BY vehicle, month ORDER BY month, vehicle;";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The household's fill-ups as each side printed them: the number after "Household" on its line.
long HouseholdFillUps(const std::string& text, char separator) {
    const size_t at = text.find("Household" + std::string(1, separator));
    if (at == std::string::npos) {
        return -1;
    }
    size_t from = at + 10;
    while (from < text.size() && (text[from] == ' ' || text[from] == separator)) {
        ++from;
    }
    return std::strtol(text.c_str() + from, nullptr, 10);
}

} // namespace

int main() {
    char name[] = "/tmp/milebook-household-bench-XXXXXX";
    const std::string root = mkdtemp(name);
    const std::string config = root + "/config";
    const std::string csv = root + "/trips.csv";
    const std::string table = root + "/trips.sqlite";
    mkdir(config.c_str(), 0700);
    mkdir((config + "/milebook").c_str(), 0700);
    std::vector<std::string> folders;
    std::string garage;
    std::FILE* rows = std::fopen(csv.c_str(), "w");
    for (int v = 0; v < VehicleCount; ++v) {
        const std::string vehicle = "Car" + std::to_string(v + 1);
        folders.push_back(root + "/" + vehicle);
        mkdir(folders.back().c_str(), 0700);
        bench::WriteDatabase([v](int n, TripRecord& t) { FillVehicle(v, n, t); }, folders.back());
        garage += "vehicle\t" + vehicle + "\t" + folders.back() + "\n";
        AppendRows(rows, vehicle, folders.back());
    }
    std::fclose(rows);
    std::ofstream(config + "/milebook/garage") << garage;
    const std::string load =
        "sqlite3 -batch '" + table +
        "' \"CREATE TABLE trips(vehicle TEXT, entry INTEGER, day TEXT, distance REAL, unit "
        "INTEGER, litres REAL, cost REAL, invalid INTEGER, garbage INTEGER);\" "
        "\".import --csv '" +
        csv + "' trips\"";
    if (std::system(load.c_str()) != 0) {
        std::fprintf(stderr, "sqlite3 could not load the table\n");
        return 1;
    }
    std::remove(csv.c_str());
    setenv("XDG_CONFIG_HOME", config.c_str(),
           1); // the children inherit it: milebook-cli finds the garage there

    const std::string ours = root + "/milebook.txt";
    const std::string theirs = root + "/sqlite3.txt";
    const double ratio = bench::Compare(
        "stats --all over 10 vehicles of 65,535 records against sqlite3 grouping the same rows by vehicle",
        {MILEBOOK_CLI, "stats", "--all"}, ours.c_str(), "sqlite3", {"sqlite3", "-batch", table, Query},
        theirs.c_str());
    std::printf("  fill-ups milebook %ld, sqlite3 %ld\n", HouseholdFillUps(Slurp(ours), ' '),
                HouseholdFillUps(Slurp(theirs), '|'));
    std::printf("  target   at most 1x sqlite3: %s\n", ratio <= 1.0 ? "met" : "NOT met");

    for (const std::string& folder : folders) {
        std::remove((folder + "/Milebook.dbf").c_str());
        rmdir(folder.c_str());
    }
    for (const std::string& f : {ours, theirs, table, config + "/milebook/garage"}) {
        std::remove(f.c_str());
    }
    rmdir((config + "/milebook").c_str());
    rmdir(config.c_str());
    rmdir(root.c_str());
    return 0;
}
