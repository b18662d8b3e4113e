// Leaving out the rows that the database holds already (SkipDuplicates, in importcore.h).

#include "import/importcore.h"

#include "store/figures.h"
#include "store/oddprocs.h"

#include <set>
#include <tuple>

namespace {

using RecordKey = FillUpKey;

RecordKey KeyOf(DateWord date, double distance, uint16_t unit, double litres, double cost) {
    return {date, PlainFixed(8, 2, DistanceInMiles(distance, unit), "."), PlainFixed(8, 2, litres, "."),
            PlainFixed(8, 2, cost, ".")};
}

RecordKey KeyOf(const TripRecord& r) {
    return KeyOf(r.EntryDate(), r.Distance(), r.DistUnit(), r.FuelLitres(), r.FuelCost());
}

RecordKey KeyOf(const ImportRows& rows, size_t i) {
    return KeyOf(rows.EntryDate(i), rows.Distance(i), rows.DistUnit(i), rows.FuelLitres(i), rows.FuelCost(i));
}

} // namespace

FillUpKey DuplicateKey(const TripRecord& r) {
    return KeyOf(r);
}

void SkipDuplicates(ImportPlan& plan, const std::vector<TripRecord>& stored) {
    // The keys are exact decimal texts and dear to make: only records and rows that share a date with
    // the other side can be equal, so only theirs are made.
    std::set<DateWord> rowDates;
    for (size_t i = 0; i < plan.rows.size() && !stored.empty(); ++i) {
        rowDates.insert(plan.rows.EntryDate(i));
    }
    std::set<DateWord> storedDates;
    std::set<RecordKey> keys;
    for (const TripRecord& r : stored) {
        if (rowDates.count(r.EntryDate()) != 0) {
            storedDates.insert(r.EntryDate());
            keys.insert(KeyOf(r));
        }
    }
    // Kept rows move forward in place: the rows can be all 65,534 a file may hold.
    size_t kept = 0;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        if (storedDates.count(plan.rows.EntryDate(i)) != 0 && keys.count(KeyOf(plan.rows, i)) != 0) {
            ++plan.duplicates;
            continue;
        }
        if (kept != i) {
            plan.rows.CopyRow(i, kept);
            plan.rowLines[kept] = plan.rowLines[i];
        }
        ++kept;
    }
    plan.rows.Truncate(kept);
    plan.rowLines.resize(kept);
    plan.existingRecords = static_cast<long long>(stored.size());
    plan.lastStoredDate = stored.empty() ? 0 : stored.back().EntryDate();
    plan.tooMany = plan.existingRecords + 1 + static_cast<long long>(plan.rows.size()) > MaxRecordCount;
}
