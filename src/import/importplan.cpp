// Planning an import from a file's bytes (PlanImport, in importcore.h): each step settles one thing the
// rows need, and the first that cannot stops the plan with its reason.

#include "import/columns.h"
#include "import/csvread.h"
#include "import/dates.h"
#include "import/fillups.h"
#include "import/findtable.h"
#include "import/importcore.h"
#include "import/outliers.h"
#include "import/pricecheck.h"
#include "import/vehicles.h"

#include <algorithm>

namespace {

// The rows of fill-ups of the table, from `firstData` on.
std::vector<const CsvRow*> DataRows(const CsvSection& section, size_t firstData) {
    std::vector<const CsvRow*> rows;
    rows.reserve(section.rows.size());
    for (size_t r = firstData; r < section.rows.size(); ++r) {
        rows.push_back(&section.rows[r]);
    }
    return rows;
}

// A warning for each stray byte of a file read as UTF-8, up to the ones the file names.
void NoteStrayBytes(const CsvFile& file, ImportPlan& plan) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const auto& [line, byte] : file.strayAt) {
        plan.warnings.push_back("line " + std::to_string(line) + ": the byte 0x" + Hex[byte >> 4] +
                                Hex[byte & 0xF] + " is not UTF-8; it is read as '?'");
    }
    if (file.strayBytes > file.strayAt.size()) {
        plan.warnings.push_back("bytes not UTF-8 beyond these: " +
                                std::to_string(file.strayBytes - file.strayAt.size()) + ", each read as '?'");
    }
}

} // namespace

ImportPlan PlanImport(std::string_view bytes, const ImportOptions& asked) {
    ImportPlan plan;
    // Fuel named as UK or US gallons says which gallons the file's gallons are.
    ImportOptions options = asked;
    if (options.gallons == GallonKind::None && options.fuel == FuelChoice::UkGallons) {
        options.gallons = GallonKind::Uk;
    } else if (options.gallons == GallonKind::None && options.fuel == FuelChoice::UsGallons) {
        options.gallons = GallonKind::Us;
    }
    CsvFile file;
    if (!ReadCsvFile(bytes, file, plan.fileError)) {
        return plan;
    }
    plan.encoding = file.utf8 ? "UTF-8" : "Windows-1252";
    NoteStrayBytes(file, plan);
    FillUpTable table;
    if (!FindFillUpTable(file, options, table, plan)) {
        return plan;
    }
    NoteLayoutAndSections(file, table, plan);

    ColumnChoice choice;
    if (!ChooseColumns(file.utf8, table, options, choice, plan)) {
        return plan;
    }
    std::vector<const CsvRow*> rows = DataRows(*table.section, choice.firstData);
    ColumnMap map;
    MapColumns(file, table, rows, options, choice, map, plan);
    // A header alone asks nothing of its units or columns: there is nothing to read them on.
    if (rows.empty()) {
        plan.fileError = "the file holds only its header line: no fill-ups to import";
        return plan;
    }
    if (!CheckColumnMap(map, choice, options, plan)) {
        return plan;
    }
    if (!TakeOneVehicle(map, options, rows, plan)) {
        return plan;
    }
    if (options.gallons == GallonKind::None && table.layout != nullptr && *table.layout->gallonsAt != '\0') {
        options.gallons = VehicleGallons(file, table.layout->gallonsAt, plan.vehicle);
    }
    if (!SettleDateOrder(file, table.layout, rows, map.at.at(Field::Date), options, map.order, plan)) {
        return plan;
    }

    ReadFillUps(rows, map, options, plan);
    if (!plan.fileError.empty()) {
        return plan;
    }
    // The errors in the order of their lines, whichever pass found them.
    std::stable_sort(plan.rowErrors.begin(), plan.rowErrors.end(),
                     [](const ImportRowError& a, const ImportRowError& b) { return a.line < b.line; });
    if (plan.rows.empty() && plan.rowErrors.empty()) {
        plan.fileError = plan.startLine != 0 ? "the file holds only the starting reading (line " +
                                                   std::to_string(plan.startLine) +
                                                   "): a fill-up needs a row with a later reading"
                                             : std::string("the file holds no rows to import");
    }
    FindOutliers(plan);
    WarnPriceBeyondBand(plan);
    return plan;
}
