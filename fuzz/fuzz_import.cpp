// Reads arbitrary bytes as a CSV file to import, checks every row and summarises the plan: whatever the
// file holds, the import core must neither crash nor read out of bounds, and every row it would add must
// be a record the store can hold.
#include "import/importcore.h"
#include "store/records.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImportOptions options;
    // The first byte chooses the gallons, the date order, a vehicle and a column mapping, so that those
    // paths are reached too.
    if (size > 0) {
        options.gallons = static_cast<GallonKind>(data[0] % 3);
        options.dateOrder = static_cast<DateOrder>((data[0] >> 2) % 4);
        if ((data[0] & 0x10) != 0) {
            options.columns = {"a=odometer-km", "b=price"};
        }
        if ((data[0] & 0x20) != 0) {
            options.vehicle = "Civic";
        }
        ++data;
        --size;
    }
    const ImportPlan plan = PlanImport(std::string_view(reinterpret_cast<const char*>(data), size), options);
    for (const TripRecord& r : plan.rows) {
        const double most = 9999.995;
        if (!(r.Distance() > 0 && r.FuelLitres() > 0 && r.FuelCost() >= 0 && r.Distance() < most &&
              r.FuelLitres() < most && r.FuelCost() < most)) {
            std::abort(); // a row outside what the window would store passed the checks
        }
    }
    for (const TripRecord& r : plan.rows) {
        for (int k = 1; k <= 3; ++k) {
            for (const char c : r.Note(k)) {
                const auto b = static_cast<unsigned char>(c);
                if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
                    std::abort(); // a control character of the file reached the log
                }
            }
        }
    }
    // The summary goes to a terminal: no control character of the file may be in it raw.
    const std::string summary = ImportSummary(plan, 10);
    for (size_t i = 0; i < summary.size(); ++i) {
        const auto b = static_cast<unsigned char>(summary[i]);
        const auto next = i + 1 < summary.size() ? static_cast<unsigned char>(summary[i + 1]) : 0;
        if ((b < 0x20 && b != '\n') || b == 0x7F || (b == 0xC2 && next >= 0x80 && next < 0xA0)) {
            std::abort();
        }
    }
    return 0;
}
