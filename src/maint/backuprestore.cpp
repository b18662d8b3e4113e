#include "maint/backuprestore.h"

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

bool MakeBackupFile(Database& db, MaintCounts& counts, const CountsChanged& changed,
                    const FinishStep& finish) {
    const std::string database = db.PathOf(DatabaseFileName);
    const std::string backup = db.PathOf(BackupFileName);
    // Held from the first read until the database is open again: no other Milebook can get in between.
    const Database::LockHold hold(db);
    if (!hold.Held() || !CloseForMaintenance(db)) {
        return false;
    }
    counts = {};
    ShowCounts(changed, counts);

    FileFailure failure;
    DatedCopy dated;
    long long copied = -1;
    if (MakeDatedCopy(db, failure, dated)) {
        copied = CopyRecords(db.Io(), database, PassingName(backup), failure);
    }
    if (failure.Failed() || !Replace(db, PassingName(backup), backup, failure)) {
        // A failed backup removes nothing, and leaves no copy of its own behind.
        TakeBackDatedCopy(db, dated);
        failure.Report(db.Ui(), "Backup", BackupFileName);
        db.OpenDatabase();
        return false;
    }
    counts.oldRecords = std::max(0LL, copied - 1);
    ShowCounts(changed, counts);
    if (!db.Reopen(std::string("The backup ") + BackupFileName + " has been made")) {
        return false; // and nothing pruned: a command that reports a failure removes no copy
    }
    // In memory only: Milebook.dbf gets it with the next write of record 0.
    db.Header.SetLastBackupDate(DateWordOf(db.Ui().Today()));
    if (finish && !finish()) {
        return false;
    }
    FileFailure pruning;
    if (!PruneDatedCopies(db, dated, pruning)) {
        db.Ui().ShowErrorBox(std::string("The backup ") + BackupFileName + " has been made, but " +
                             pruning.Reason());
        return false;
    }
    db.Ui().ShowInfo("Backup File Created.", 0);
    return true;
}

bool RestoreBackup(Database& db, MaintCounts& counts, const CountsChanged& changed) {
    return RestoreCopy(db, db.PathOf(BackupFileName), counts, changed);
}

bool RestoreCopy(Database& db, const std::string& source, MaintCounts& counts, const CountsChanged& changed,
                 const FinishStep& finish) {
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
    return RestoreFrom(db, source, counts, changed, finish);
}

bool RestoreFrom(Database& db, const std::string& source, MaintCounts& counts, const CountsChanged& changed,
                 const FinishStep& finish) {
    const std::string database = db.PathOf(DatabaseFileName);
    // A database whose header could not be read was never opened: it can only be replaced whole.
    const bool wasOpen = db.IsOpen();
    const DateWord lastBackup = db.Header.LastBackupDate();
    const long long tripsBefore = wasOpen ? db.LastRecordNumber() : 0;
    const Database::LockHold hold(db);
    if (!hold.Held() || (wasOpen && !CloseForMaintenance(db))) {
        return false;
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
    // The database as it is now is kept first, so that no restore can lose it; a damaged one byte for
    // byte.
    DatedCopy dated;
    if (!failure.Failed()) {
        MakeDatedCopy(db, failure, dated);
    }
    const long long copied =
        failure.Failed() ? -1 : CopyFrom(io, in.Get(), source, PassingName(database), failure);
    in.Close(source, failure);
    if (failure.Failed() || !Replace(db, PassingName(database), database, failure)) {
        io.Unlink(PassingName(database).c_str());
        TakeBackDatedCopy(db, dated);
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
    if (!db.Reopen(done)) {
        return false; // and nothing pruned: a command that reports a failure removes no copy
    }
    if (wasOpen) {
        db.Header.SetLastBackupDate(lastBackup);
    }
    if (finish && !finish()) {
        return false;
    }
    // The source itself is never pruned.
    FileFailure pruning;
    if (!PruneDatedCopies(db, dated, pruning, source)) {
        db.Ui().ShowErrorBox(done + ", but " + pruning.Reason());
        return false;
    }
    db.Ui().ShowInfo("Backup File Restored.", 0);
    return true;
}
