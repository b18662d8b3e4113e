// Reads arbitrary bytes as a CSV file to import, checks every row and summarises the plan: whatever the
// file holds, the import core must neither crash nor read out of bounds, and every row it would add must
// be a record the store can hold.
#include "import/importcore.h"
#include "store/records.h"

#include <cstdint>
#include <cstdlib>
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
    (void)ImportSummary(plan, 10);
    return 0;
}
