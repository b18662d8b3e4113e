#include "import/importcore.h"

#include "store/changeset.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/replace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The import's new file: the old records, the header counting the rows, then the rows.
std::function<bool(const OldDatabase&, const PutRecords&)> ImportBuild(Database& db, const ImportPlan& plan,
                                                                       const std::function<bool()>& changed) {
    const DateWord today = DateWordOf(db.Ui().Today());
    const long long expected = plan.existingRecords + 1;
    return [&plan, changed, today, expected](const OldDatabase& old, const PutRecords& put) {
        // And the file read now is the one counted: under the lock nothing else can have added any.
        if (old.records != expected) {
            return changed();
        }
        HeaderRecord header;
        std::memcpy(header.Data(), old.data, RecordSize);
        header.SetRecordCount(static_cast<uint16_t>(old.records + static_cast<long long>(plan.rows.size())));
        if (plan.takesVehicleName) {
            header.SetVehicleName(plan.newVehicleName);
        }
        if (!put(header.Data(), 1) || !put(old.data + RecordSize, old.records - 1)) {
            return false;
        }
        // The rows' records are made a chunk at a time into one buffer, each chunk put as a whole.
        constexpr size_t ChunkRows = 256;
        std::vector<uint8_t> chunk(ChunkRows * RecordSize);
        for (size_t first = 0; first < plan.rows.size(); first += ChunkRows) {
            const size_t count = std::min(ChunkRows, plan.rows.size() - first);
            for (size_t k = 0; k < count; ++k) {
                plan.rows.Fill(first + k, chunk.data() + k * RecordSize, today);
            }
            if (!put(chunk.data(), static_cast<long long>(count))) {
                return false;
            }
        }
        return true;
    };
}

} // namespace

bool WriteImport(Database& db, const ImportPlan& plan, const std::function<bool()>& finish,
                 const AlsoStage& alsoStage) {
    if (plan.Refused()) {
        return false;
    }
    if (plan.rows.empty()) {
        return true; // nothing to add: the file stays as it is
    }
    // Held from the reading of the records (the caller has had the database open since) until the new
    // file is open: no other Milebook can add a record in between.
    auto changed = [&db] { return LogChangedSinceRead(db, "Import"); };
    const Database::LockHold hold(db);
    // The plan was made against these very records: a record added since (by this run) refuses it here,
    // before anything is touched.
    if (!hold.Held() || !ReadyToReplace(db, plan.existingRecords, "Import")) {
        return false;
    }
    ChangeEnd change;
    const ReplaceEnd end = ReplaceDatabase(db, "Import", ImportBuild(db, plan, changed), change, alsoStage);
    // Every end but Done has been reported by the replacement; once the new file is in place, the
    // messages say that the records were imported, whatever is left to finish.
    if (end != ReplaceEnd::Done && end != ReplaceEnd::DoneWithWarning) {
        db.OpenDatabase();
        return false;
    }
    const std::string done =
        std::to_string(plan.rows.size()) + " records have been imported into " + DatabaseFileName;
    if (end == ReplaceEnd::DoneWithWarning) {
        ReportUnfinished(db.Ui(), done, change);
    }
    if (db.ReopenAfterChange(done)) {
        if (finish) {
            finish(); // the caller's close: the file was only read since, nothing of the import is lost
        }
        db.Ui().ShowInfo(std::to_string(plan.rows.size()) + " Records Imported.", 0);
    }
    return true;
}

bool StageImport(Database& db, const ImportPlan& plan, ChangeSet& set, FileFailure& failure,
                 const AlsoStage& alsoStage) {
    auto changed = [&db] { return LogChangedSinceRead(db, "Import"); };
    if (db.LastRecordNumber() != plan.existingRecords) {
        return changed();
    }
    if (!CloseForMaintenance(db)) {
        return false;
    }
    return StageReplacement(db, set, "Import", ImportBuild(db, plan, changed), failure, nullptr, alsoStage);
}
