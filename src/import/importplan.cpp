// Planning an import from a file's bytes (PlanImport, in importcore.h): each step settles one thing the
// rows need, and the first that cannot stops the plan with its reason.

#include "import/columns.h"
#include "import/csvread.h"
#include "import/dates.h"
#include "import/fillups.h"
#include "import/findtable.h"
#include "import/importcore.h"
#include "import/outliers.h"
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
    FillUpTable table;
    if (!FindFillUpTable(file, table, plan)) {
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
    return plan;
}
