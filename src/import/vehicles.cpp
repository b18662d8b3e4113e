/*
 * Narrows the rows of an import to a single vehicle and records its name in the plan. Without a
 * vehicle column, it only checks the requested name against the one the plan already holds. With
 * one, it tallies the names, then picks the requested vehicle or the sole one. The row list is
 * changed only when a requested vehicle is found; a refusal leaves it whole.
 */
#include "import/vehicles.h"

#include "import/messages.h"

#include <algorithm>

bool TakeOneVehicle(const ColumnMap& map, const ImportOptions& options, std::vector<const CsvRow*>& rows,
                    ImportPlan& plan) {
    if (!map.Has(Field::Vehicle)) {
        // The one vehicle a file's own section may name must be the one asked for.
        if (!options.vehicle.empty() && Folded(plan.vehicle) != Folded(options.vehicle)) {
            plan.fileError =
                "--vehicle " + Shown(options.vehicle) + ": " +
                (plan.vehicle.empty() ? std::string("the file names no vehicles")
                                      : "the file's fill-ups are of " + Quoted(plan.vehicle) + " only");
            return false;
        }
        return true;
    }
    const size_t at = map.at.at(Field::Vehicle);
    auto nameOf = [&](const CsvRow* row) {
        // A row too short to reach the column is given an empty name and is tallied like the
        // others.
        return FieldAsUtf8(map.utf8,
                           at < row->fields.size() ? std::string(Trim(row->fields[at])) : std::string());
    };
    for (const CsvRow* row : rows) {
        const std::string name = nameOf(row);
        // Names are compared exactly here, while the requested name is matched through Folded
        // below.
        auto it = std::find_if(plan.vehicles.begin(), plan.vehicles.end(),
                               [&](const auto& v) { return v.first == name; });
        if (it == plan.vehicles.end()) {
            plan.vehicles.push_back({name, 1});
        } else {
            ++it->second;
        }
    }
    std::vector<std::string> list;
    for (const auto& [name, count] : plan.vehicles) {
        list.push_back(Quoted(name) + " (" + std::to_string(count) + (count == 1 ? " row)" : " rows)"));
    }
    if (!options.vehicle.empty()) {
        const auto it = std::find_if(plan.vehicles.begin(), plan.vehicles.end(), [&](const auto& v) {
            return Folded(v.first) == Folded(options.vehicle);
        });
        if (it == plan.vehicles.end()) {
            plan.fileError =
                "the file holds no vehicle named " + Quoted(options.vehicle) + "; it holds " + ListText(list);
            return false;
        }
        plan.vehicle = it->first;
        // Compares with the file's own spelling, just copied into plan.vehicle, because the option
        // may be written differently.
        std::erase_if(rows, [&](const CsvRow* row) { return nameOf(row) != plan.vehicle; });
    } else if (plan.vehicles.size() > 1) {
        plan.fileError =
            "the file holds " + std::to_string(plan.vehicles.size()) + " vehicles, " + ListText(list);
        // Only this refusal sets a question, since naming one of the listed vehicles answers it.
        plan.question = ImportQuestion::Vehicle;
        return false;
    } else if (!plan.vehicles.empty()) {
        // With no rows there is no name to take, and the call still succeeds.
        plan.vehicle = plan.vehicles.front().first;
    }
    return true;
}
