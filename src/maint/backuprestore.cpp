#include "maint/backuprestore.h"

#include "store/changeset.h"
#include "store/damage.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/replace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool FileExists(FileIo& io, const std::string& path) {
    // Every cause but a missing file is for the open that follows to report.
    struct stat st {};
    return io.Stat(path.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : errno != ENOENT;
}

} // namespace

std::string RestoreComparison(const Database& db, const std::string& source) {
    auto describe = [&db](const std::string& path, const std::string& name) {
        struct stat st {};
        if (db.Io().Stat(path.c_str(), &st) != 0) {
            return name + " cannot be read";
        }
        const long long records =
            std::max<long long>(0, std::min<long long>(st.st_size / RecordSize, MaxRecordCount) - 1);
        return name + " of " + DateAndTimeText(st.st_mtime) + " holds " + std::to_string(records) +
               (records == 1 ? " record" : " records");
    };
    const std::string slash = source.substr(source.find_last_of('/') + 1);
    return describe(source, slash) + ";\n" + describe(db.PathOf(DatabaseFileName), DatabaseFileName) +
           " now.\n" +
           (db.IsOpen() ? "It is kept in " + std::string(DatedFolderName) + " before it is replaced."
                        : std::string("Its header is damaged: nothing of it can be kept."));
}

bool ConfirmBackup(Seam& seam) {
    return seam.AskYesNo("Backup Database ?.", 0) != "No";
}

bool ConfirmRestore(Seam& seam) {
    return seam.AskYesNo("Restore Database Backup ?.", 0) != "No";
}

bool MakeBackupFile(Database& db, MaintCounts& counts, const CountsChanged& changed) {
    const std::string database = db.PathOf(DatabaseFileName);
    const std::string backup = db.PathOf(BackupFileName);
    // Held from the first read until the database is open again: no other Milebook can get in between.
    const Database::LockHold hold(db);
    if (!hold.Held() || !CloseForMaintenance(db, false)) {
        return false;
    }
    counts = {};
    ShowCounts(changed, counts);

    // One change: Milebook.Bak, the dated copy, the pruning and the log's new last-backup date.
    FileIo& io = db.Io();
    FileFailure failure;
    ChangeSet set(io, db.Folder());
    DatedCopy dated;
    long long copied = -1;
    FileHandle in(io, OpenForReading(io, database, failure));
    if (in.Valid()) {
        copied = set.StageCopy(in.Get(), database, backup, failure);
    }
    if (!failure.Failed()) {
        StageDatedCopy(db, set, in.Get(), false, failure, dated, {}, "backup");
    }
    in.Close(database, failure);
    const DateWord today = DateWordOf(db.Ui().Today());
    HeaderRecord dated0;
    dated0.SetLastBackupDate(today);
    set.Patch(
        database, HeaderRecord::LastBackupDateOffset,
        std::string(reinterpret_cast<const char*>(dated0.Data()) + HeaderRecord::LastBackupDateOffset, 2));
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        // A failed backup changes nothing, and leaves no copy of its own behind.
        failure.Report(db.Ui(), "Backup", BackupFileName);
        db.OpenDatabase();
        return false;
    }
    counts.oldRecords = std::max(0LL, copied - 1);
    ShowCounts(changed, counts);
    const std::string done = std::string("The backup ") + BackupFileName + " has been made";
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        ReportUnfinished(db.Ui(), done, end);
    }
    if (!db.ReopenAfterChange(done)) {
        db.Header.SetLastBackupDate(today);
        return true; // made; the warning says what is left
    }
    db.Ui().ShowInfo("Backup File Created.", 0);
    return true;
}

bool RestoreBackup(Database& db, MaintCounts& counts, const CountsChanged& changed) {
    return RestoreCopy(db, db.PathOf(BackupFileName), counts, changed);
}

bool RestoreCopy(Database& db, const std::string& source, MaintCounts& counts, const CountsChanged& changed) {
    if (!FileExists(db.Io(), source)) {
        db.Ui().ShowInfo("Backup File does not Exist.", 0);
        return false;
    }
    // What is no database is refused before any question about it (and checked again under the lock).
    if (const FileCheck check = CheckDatabaseFile(db.Io(), source); !check.problem.empty()) {
        FileFailure failure;
        failure.Set("cannot restore", source,
                    check.unreadable ? check.problem : "it is no Milebook database: " + check.problem);
        failure.Report(db.Ui(), "Restore", DatabaseFileName);
        return false;
    }
    // What would be replaced with what, before the last question.
    db.Ui().ShowNotice(RestoreComparison(db, source));
    if (db.Ui().AskYesNo("Are you SURE you want to Restore ?.", 0) == "No") {
        return false;
    }
    return RestoreFrom(db, source, counts, changed);
}

bool RestoreFrom(Database& db, const std::string& source, MaintCounts& counts, const CountsChanged& changed) {
    const std::string database = db.PathOf(DatabaseFileName);
    // A database whose header could not be read was never opened: it can only be replaced whole.
    const bool wasOpen = db.IsOpen();
    const DateWord lastBackup = db.Header.LastBackupDate();
    const long long tripsBefore = wasOpen ? db.LastRecordNumber() : 0;
    const Database::LockHold hold(db);
    if (!hold.Held() || (wasOpen && !CloseForMaintenance(db))) {
        return false;
    }
    if (!wasOpen) {
        NoteSeparatedNames(db);
    }
    counts = {};
    ShowCounts(changed, counts);

    // The source is opened once: what is checked is what is copied, whatever its name is given since.
    FileIo& io = db.Io();
    FileFailure failure;
    FileHandle in(io, OpenForReading(io, source, failure));
    if (in.Valid()) {
        const FileCheck check = CheckDatabaseFileAt(io, in.Get());
        if (!check.problem.empty()) {
            failure.Set("cannot restore", source,
                        check.unreadable ? check.problem : "it is no Milebook database: " + check.problem);
        }
    }
    // One change: the database as it is now kept as a dated copy (a damaged one byte for byte), so that no
    // restore can lose it, the pruning, and the copy of the source in its place.
    ChangeSet set(io, db.Folder());
    DatedCopy dated;
    if (!failure.Failed()) {
        FileHandle current(io, io.Open(database.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (current.Valid()) {
            StageDatedCopy(db, set, current.Get(), !wasOpen && db.HeaderDamaged(), failure, dated, source,
                           "restore");
            current.Close(database, failure);
        } else if (errno != ENOENT) {
            failure.Set("cannot open", database, errno);
        }
    }
    const long long copied = failure.Failed() ? -1 : set.StageCopy(in.Get(), source, database, failure);
    // The restored file keeps the last-backup date the database had: the backup is still the one made then.
    if (copied > 0 && wasOpen) {
        HeaderRecord dated0;
        dated0.SetLastBackupDate(lastBackup);
        if (io.Pwrite(set.LastStaged(), dated0.Data() + HeaderRecord::LastBackupDateOffset, 2,
                      HeaderRecord::LastBackupDateOffset) != 2) {
            failure.Set("cannot write the new", database, errno);
        }
    }
    in.Close(source, failure);
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        failure.Report(db.Ui(), "Restore", DatabaseFileName);
        if (wasOpen) {
            db.OpenDatabase();
        }
        return false;
    }
    counts.oldRecords = tripsBefore;
    counts.newRecords = copied - 1;
    ShowCounts(changed, counts);
    const std::string done = std::string(DatabaseFileName) + " has been restored from " +
                             source.substr(source.find_last_of('/') + 1);
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        ReportUnfinished(db.Ui(), done, end);
    }
    if (!db.ReopenAfterChange(done)) {
        return true; // made; the warning says what is left
    }
    db.Ui().ShowInfo("Backup File Restored.", 0);
    return true;
}
