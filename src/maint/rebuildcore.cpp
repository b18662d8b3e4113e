#include "maint/rebuildcore.h"

#include "maint/datedcopies.h"

#include "store/changeset.h"
#include "store/datasets.h"
#include "store/replace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

bool ConfirmRebuild(Seam& seam, bool& deleteGarbage) {
    if (seam.AskYesNo("Rebuild Database ?.", 0) == "No") {
        return false;
    }
    if (deleteGarbage && seam.AskYesNo("Do you want to delete records ?.", 0) == "No") {
        deleteGarbage = false;
    }
    return true;
}

bool RebuildData(Database& db, bool deleteGarbage, MaintCounts& counts, const CountsChanged& changed) {
    const Database::LockHold hold(db);
    if (!hold.Held()) {
        return false;
    }
    if (!CloseForMaintenance(db)) {
        return false;
    }

    ChangeEnd change;
    const ReplaceEnd end = ReplaceDatabase(
        db, "Rebuild",
        [&](const OldDatabase& old, const PutRecords& put) {
            std::memcpy(db.Header.Data(), old.data, RecordSize);
            counts = {};
            std::vector<RebuildEntry> index;
            index.reserve(static_cast<size_t>(old.records - 1));
            for (long long n = 1; n < old.records; ++n) {
                ++counts.oldRecords;
                std::memcpy(db.RecordBuffer.Data(), old.data + n * RecordSize, RecordSize);
                if (db.RecordBuffer.GarbageFlag() != 0) {
                    ++counts.garbage;
                    if (deleteGarbage) {
                        continue;
                    }
                }
                ++counts.newRecords;
                index.push_back({db.RecordBuffer.EntryDate(), static_cast<uint32_t>(n)});
            }
            ShowCounts(changed, counts);
            if (index.size() > 1) {
                SortRebuildIndex(index);
            }
            // The new header counts the new file's records and points at its first record before the file
            // takes its name: no moment shows a header that does not fit its file. The old file keeps its
            // own.
            HeaderRecord header;
            std::memcpy(header.Data(), old.data, RecordSize);
            header.SetCurrentRecord(1);
            header.SetRecordCount(static_cast<uint16_t>(index.size() + 1));
            if (!put(header.Data(), 1)) {
                return false;
            }
            for (const RebuildEntry& entry : index) {
                if (!put(old.data + static_cast<size_t>(entry.record) * RecordSize, 1)) {
                    return false;
                }
            }
            return true;
        },
        change,
        // The log as it was is kept as a dated copy too, in the same change: Restore offers it.
        DatedCopyStage(db, "rebuild"));
    switch (end) {
    case ReplaceEnd::Done:
    case ReplaceEnd::DoneWithWarning:
    case ReplaceEnd::Failed:
        break;
    case ReplaceEnd::KeepFailed:
        db.Ui().ShowInfo("Error renaming Source file.", 10);
        // Without the saved copy the new file is not put in place.
        db.Ui().ShowInfo("Error renaming Saved file.", 10);
        break;
    }
    if (end != ReplaceEnd::Done && end != ReplaceEnd::DoneWithWarning) {
        db.OpenDatabase();
        return false; // reported: no success
    }
    // Once the new file is in place the message says so, whatever fails after it.
    const std::string done = std::string(DatabaseFileName) + " has been rebuilt";
    if (end == ReplaceEnd::DoneWithWarning) {
        ReportUnfinished(db.Ui(), done, change);
    }
    if (db.ReopenAfterChange(done)) {
        db.Ui().ShowInfo("Database Rebuild Complete.", 0);
    }
    return true;
}

void SortRebuildIndex(std::vector<RebuildEntry>& index) {
    std::stable_sort(index.begin(), index.end(),
                     [](const RebuildEntry& a, const RebuildEntry& b) { return a.date < b.date; });
}
