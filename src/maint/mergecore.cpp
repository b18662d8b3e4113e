/*
 * Brings the fill-ups that only another copy of the log holds into the log, and puts such a copy
 * away in Backups/. PlanMerge reads both sides and sorts the copy's records into held, changed and
 * added; MergeSummary words that plan, and WriteMerge carries out its added part by weaving the
 * records into a replacement database. The plan remembers how many trip records the log had, and
 * WriteMerge checks that number under the lock before it relies on the plan. OfferConflictMerges
 * runs these steps for each conflict copy, asking the user before the merge and before the move.
 */
#include "maint/mergecore.h"

#include "import/importcore.h"
#include "maint/conflicts.h"
#include "maint/datedcopies.h"
#include "store/calendar.h"
#include "store/changeset.h"
#include "store/damage.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/replace.h"
#include "store/safetext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

// The copy's header and trip records, when it is a sound database; else the reason.
bool ReadCopy(FileIo& io, const std::string& path, HeaderRecord& header, std::vector<TripRecord>& trips,
              std::string& error) {
    // `header` and `trips` are filled only after every check, the read and the close have
    // succeeded; on a refusal they are as the caller passed them and only `error` is set.
    FileFailure failure;
    FileHandle in(io, OpenForReading(io, path, failure));
    if (!in.Valid()) {
        error = failure.Reason();
        return false;
    }
    const FileCheck check = CheckDatabaseFileAt(io, in.Get());
    if (!check.problem.empty()) {
        error = check.problem;
        return false;
    }
    // Strict: a copy with a single damaged record could add that damage to the log.
    const DamageReport damage = FindDamage(io, in.Get());
    if (!damage.damage.empty()) {
        error = "it is damaged: " + damage.damage.front() +
                (damage.damage.size() > 1 ? " (and " + std::to_string(damage.damage.size() - 1) + " more)"
                                          : std::string());
        return false;
    }
    mode_t mode = 0;
    // The count includes the header record. A negative count is raised to 0 before it sizes the
    // buffer, since as a size_t it would be enormous; the failure is tested before anything is
    // read.
    const long long records =
        std::min<long long>(WholeRecords(io, in.Get(), mode, path, failure), MaxRecordCount);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<long long>(records, 0)) * RecordSize);
    if (failure.Failed() || !ReadAt(io, in.Get(), bytes.data(), bytes.size(), 0, path, failure)) {
        error = failure.Reason();
        return false;
    }
    in.Close(path, failure);
    if (failure.Failed()) {
        error = failure.Reason();
        return false;
    }
    std::memcpy(header.Data(), bytes.data(), RecordSize);
    // `used` counts the header as well, so 5 used records give 4 trips, taken from records 1 to 4
    // of the file.
    const long long used = UsedRecords(records, [&bytes](long long n) {
        return IsAllZero(bytes.data() + static_cast<size_t>(n) * RecordSize, RecordSize);
    });
    trips.resize(static_cast<size_t>(used - 1));
    for (size_t i = 0; i < trips.size(); ++i) {
        std::memcpy(trips[i].Data(), bytes.data() + (i + 1) * RecordSize, RecordSize);
    }
    return true;
}

// PlanMerge compares settings as this text, so two values that print alike count as the same.
std::string Figure(double value) {
    return PlainFixed(8, 2, value, ".");
}

// The settings by the names the settings command takes.
std::vector<std::pair<std::string, std::string>> SettingsOf(const HeaderRecord& h) {
    // PlanMerge pairs two of these lists by position, so the order and number of entries must not
    // depend on the header's contents.
    return {{"vehicle", EscapedStored(h.VehicleName())},
            {"tank", Figure(h.TankSize())},
            {"mpg-high", Figure(h.MpgHigh())},
            {"mpg-low", Figure(h.MpgLow())},
            {"cost-high", Figure(h.CostHigh())},
            {"cost-low", Figure(h.CostLow())},
            {"dist-unit", h.DefaultDistUnit() != 0 ? "km" : "miles"},
            {"cost-mode", h.DefaultCostMode() != 0 ? "per-litre" : "total"},
            {"totals-in-km", h.TotalsInKm() != 0 ? "yes" : "no"}};
}

// "2024-03-05 300.00 miles 40.00 litres cost 60.00 (note)".
std::string FillUpText(const TripRecord& r) {
    // The distance is turned into miles whatever unit the record was entered in, so that the
    // copy's and the log's versions can be compared by eye.
    std::string text = IsoDateText(r.EntryDate()) + " " +
                       Figure(DistanceInMiles(r.Distance(), r.DistUnit())) + " miles " +
                       Figure(r.FuelLitres()) + " litres cost " + Figure(r.FuelCost());
    if (!r.Note(1).empty()) {
        text += " (" + EscapedStored(r.Note(1)) + ")";
    }
    return text;
}

} // namespace

// Say the log holds A of 5 March and B of 6 March, and the copy holds A, a B with another cost and
// C of 7 March: A is held, the copy's B is changed and listed with the log's B, and C is added.
// Each early return leaves fileError set, which makes the plan Refused().
MergePlan PlanMerge(Database& db, const std::string& file) {
    MergePlan plan;
    plan.file = file;
    FileIo& io = db.Io();
    struct stat mine {};
    struct stat theirs {};
    // Device and inode tell the same file even when it is reached by another path or a link. When
    // either Stat fails the comparison is skipped, and reading the files gives the reason.
    if (io.Stat(db.PathOf(DatabaseFileName).c_str(), &mine) == 0 && io.Stat(file.c_str(), &theirs) == 0 &&
        mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino) {
        plan.fileError = "it is " + std::string(DatabaseFileName) + " itself";
        return plan;
    }
    HeaderRecord header;
    std::vector<TripRecord> copy;
    if (!ReadCopy(io, file, header, copy, plan.fileError)) {
        return plan;
    }
    std::vector<TripRecord> log;
    if (!ReadStoredRecords(db, log, plan.fileError)) {
        return plan;
    }
    plan.logRecords = static_cast<long long>(log.size());

    const auto here = SettingsOf(db.Header);
    const auto there = SettingsOf(header);
    for (size_t i = 0; i < here.size(); ++i) {
        if (here[i].second != there[i].second) {
            plan.differences.push_back(here[i].first + "=" + here[i].second + " in the log, " +
                                       there[i].first + "=" + there[i].second + " in the copy");
        }
    }

    // A set does not count repeats: one record of the log covers every record of the copy with the
    // same key.
    std::set<FillUpKey> logKeys;
    for (const TripRecord& r : log) {
        logKeys.insert(DuplicateKey(r));
    }
    std::set<FillUpKey> copyKeys;
    for (const TripRecord& r : copy) {
        copyKeys.insert(DuplicateKey(r));
    }
    // The log's fill-ups the copy lacks, by date: a fill-up of the copy on such a date is the same
    // fill-up changed on one side, or a second one of that day; only the user can tell.
    std::map<DateWord, std::vector<TripRecord>> logOnly;
    for (const TripRecord& r : log) {
        if (copyKeys.count(DuplicateKey(r)) == 0) {
            logOnly[r.EntryDate()].push_back(r);
        }
    }
    // The key is tested before the date. A date alone does not make a record "changed": when both
    // sides share the morning fill-up of a day and the copy has a second one, the log has nothing
    // of its own on that date and the second one is added.
    for (const TripRecord& r : copy) {
        if (logKeys.count(DuplicateKey(r)) != 0) {
            ++plan.held;
        } else if (const auto it = logOnly.find(r.EntryDate()); it != logOnly.end()) {
            plan.changed.push_back({r, it->second});
        } else {
            plan.added.push_back(r);
        }
    }
    // WriteMerge goes through `added` once, from front to back, and needs it in date order. The
    // stable sort keeps the copy's order within a day.
    std::stable_sort(plan.added.begin(), plan.added.end(),
                     [](const TripRecord& a, const TripRecord& b) { return a.EntryDate() < b.EntryDate(); });
    // The 1 is the header record, which counts towards the limit: 65530 trips and 4 added make
    // 65535 and still fit, a fifth does not. This also keeps the count that WriteMerge stores
    // within 16 bits.
    plan.tooMany = plan.logRecords + 1 + static_cast<long long>(plan.added.size()) > MaxRecordCount;
    return plan;
}

std::string MergeSummary(const MergePlan& plan) {
    std::string text;
    for (const std::string& line : plan.differences) {
        text += "Not merged, settings differ: " + line + "\n";
    }
    for (const ChangedFillUp& c : plan.changed) {
        text += "Not merged, changed on one side: " + FillUpText(c.copy) + " in the copy; in the log:";
        for (size_t i = 0; i < c.log.size(); ++i) {
            text += (i == 0 ? " " : "; ") + FillUpText(c.log[i]);
        }
        text += "\n";
    }
    for (const TripRecord& r : plan.added) {
        text += "To add: " + FillUpText(r) + "\n";
    }
    text += std::to_string(plan.added.size()) + " fill-up" + (plan.added.size() == 1 ? "" : "s") +
            " to add, " + std::to_string(plan.held) + " held already, " +
            std::to_string(plan.changed.size()) + " changed on one side\n";
    return text;
}

bool WriteMerge(Database& db, const MergePlan& plan, const std::function<bool()>& finish) {
    if (plan.Refused()) {
        return false;
    }
    // Returns before the lock is taken; no dated copy is made and `finish` is not called.
    if (plan.added.empty()) {
        return true; // nothing to add: the file stays as it is
    }
    // The plan counts trips, the old file counts its header too: a plan made against 10 trips
    // expects 11 records.
    const long long expected = plan.logRecords + 1;
    auto changed = [&db] { return LogChangedSinceRead(db, "Merge"); };
    // Held until the function returns, so that the check of the log, its replacement and the
    // reopening happen under one lock.
    const Database::LockHold hold(db);
    if (!hold.Held() || !ReadyToReplace(db, plan.logRecords, "Merge")) {
        return false;
    }
    ChangeEnd change;
    DatedCopy dated;
    const ReplaceEnd end = ReplaceDatabase(
        db, "Merge",
        [&](const OldDatabase& old, const PutRecords& put) {
            // Checked again on the very records about to be copied, because the plan's placement
            // and the new count hold only for the log it was made from.
            if (old.records != expected) {
                return changed();
            }
            HeaderRecord header;
            std::memcpy(header.Data(), old.data, RecordSize);
            // The header's count leaves out the header itself: 11 old records and 2 added ones
            // give 12.
            header.SetRecordCount(
                static_cast<uint16_t>(old.records - 1 + static_cast<long long>(plan.added.size())));
            header.SetCurrentRecord(1); // the records have moved, as after a rebuild
            if (!put(header.Data(), 1)) {
                return false;
            }
            // Each added record goes before the first log record of a later date.
            size_t next = 0;
            // The comparison is strict, so an added record follows the log's records of its own
            // day. Log days 1, 5, 5, 9 with added days 5, 7, 10 are written as 1, 5, 5, the added
            // 5, 7, 9, and the loop below appends 10.
            for (long long n = 1; n < old.records; ++n) {
                TripRecord r;
                std::memcpy(r.Data(), old.data + static_cast<size_t>(n) * RecordSize, RecordSize);
                for (; next < plan.added.size() && plan.added[next].EntryDate() < r.EntryDate(); ++next) {
                    if (!put(plan.added[next].Data(), 1)) {
                        return false;
                    }
                }
                if (!put(r.Data(), 1)) {
                    return false;
                }
            }
            // What is left has no log record of a later date to stand before; with an empty log
            // that is every added record.
            for (; next < plan.added.size(); ++next) {
                if (!put(plan.added[next].Data(), 1)) {
                    return false;
                }
            }
            return true;
        },
        change,
        [&](ChangeSet& set, int in, FileFailure& failure) {
            // Fills `dated`, whose name the closing message gives as the place of the log as it
            // was.
            return StageDatedCopy(db, set, in, false, failure, dated, {}, "merge");
        });
    // The database is closed for the replacement, so it is opened again for the caller before the
    // failure is returned.
    if (end != ReplaceEnd::Done && end != ReplaceEnd::DoneWithWarning) {
        db.OpenDatabase();
        return false;
    }
    const std::string count = std::to_string(plan.added.size());
    const std::string done = count + " fill-up" + (plan.added.size() == 1 ? " has" : "s have") +
                             " been merged into " + DatabaseFileName + "; the log as it was is kept as " +
                             DatedFolderName + "/" + dated.name;
    if (end == ReplaceEnd::DoneWithWarning) {
        ReportUnfinished(db.Ui(), done, change);
    }
    // The merge is already on disk here. If reopening fails, `finish` and the success message are
    // left out, yet the result is still true.
    if (db.ReopenAfterChange(done)) {
        if (finish) {
            finish();
        }
        db.Ui().ShowInfo(done + ".", 0);
    }
    return true;
}

// The copy is linked under its new name and its old name is removed in one change set, so both
// belong to the same commit. `movedAs` is set only once that commit has been made.
bool MoveIntoBackups(Database& db, const std::string& path, std::string& movedAs) {
    FileIo& io = db.Io();
    const std::string folder = db.PathOf(DatedFolderName);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    FileFailure failure;
    const Database::LockHold hold(db);
    if (!hold.Held()) {
        return false;
    }
    ChangeSet set(io, db.Folder());
    if (!set.MakeFolder(folder, failure)) {
        set.Abandon();
        failure.Report(db.Ui(), "Moving the copy", name);
        return false;
    }
    // A name already taken in Backups/ gets a number before its extension.
    std::string target = folder + "/" + name;
    // Each try starts again from the plain name, so numbers do not pile up: when log.dbf is taken,
    // log-2.dbf is tried, then log-3.dbf. Lstat does not follow links, so a dangling symbolic link
    // also counts as a taken name.
    for (int n = 2;; ++n) {
        struct stat st {};
        if (io.Lstat(target.c_str(), &st) != 0) {
            break;
        }
        const size_t dot = name.rfind('.');
        target = folder + "/" + name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
    }
    if (!set.StageLink(path, target, failure)) {
        set.Abandon();
        failure.Report(db.Ui(), "Moving the copy", name);
        return false;
    }
    set.Remove(path);
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        failure.Report(db.Ui(), "Moving the copy", name);
        return false;
    }
    // The 1 skips the slash, leaving the name inside Backups/ without the folder.
    movedAs = target.substr(folder.size() + 1);
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        ReportUnfinished(db.Ui(), name + " has been moved into " + DatedFolderName + "/", end);
    }
    return true;
}

bool OfferConflictMerges(Database& db) {
    Seam& seam = db.Ui();
    bool changed = false;
    for (const ConflictCopy& copy : FindConflictCopies(db.Folder())) {
        // Asked again for each copy, because the merge before it may have left the database
        // closed.
        if (!db.IsOpen() || db.IsReadOnly()) {
            break;
        }
        const std::string name = EscapedText(copy.name);
        // Planned only when its turn comes, after earlier merges: a fill-up that two conflict
        // copies share is added from the first and counts as held for the second.
        const MergePlan plan = PlanMerge(db, copy.path);
        if (plan.Refused()) {
            seam.ShowNotice(
                "The conflict copy " + name + " cannot be merged: " +
                (plan.tooMany ? std::string("the log would pass 65535 records") : plan.fileError) + ".");
            continue;
        }
        const std::string details = ControlsShown(MergeSummary(plan), true);
        if (plan.added.empty()) {
            if (seam.AskYesNoDetails("The conflict copy " + name +
                                         " holds no fill-up that the log lacks. Move it into Backups ?",
                                     details) == "No") {
                continue;
            }
        } else {
            // WriteMerge runs only when the answer is not "No". After a refusal or a failed write
            // the copy stays where it is and is not offered the move.
            if (seam.AskYesNoDetails(std::string(ConflictToolName(copy.tool)) +
                                         " has left a conflict copy of " + DatabaseFileName + " beside it: " +
                                         name + ". Merge the fill-ups only the copy holds into the log ?",
                                     details) == "No" ||
                !WriteMerge(db, plan)) {
                continue;
            }
            // Set before the next question, so that the change is returned even when the user
            // declines the move.
            changed = true;
            if (seam.AskYesNoDetails("Move the merged copy " + name + " into Backups ?", "") == "No") {
                continue;
            }
        }
        std::string movedAs;
        // The result is not needed: MoveIntoBackups reports its own failures, and a failed move
        // does not undo the merge.
        MoveIntoBackups(db, copy.path, movedAs);
    }
    return changed;
}
