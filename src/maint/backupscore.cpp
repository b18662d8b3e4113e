#include "maint/backupscore.h"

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
    if (!hold.Held() || !CloseForMaintenance(db)) {
        return false;
    }
    counts = {};
    ShowCounts(changed, counts);

    FileFailure failure;
    long long copied = -1;
    if (MakeDatedCopy(db, failure)) {
        copied = CopyRecords(db.Io(), database, PassingName(backup), failure);
    }
    if (failure.Failed() || !Replace(db, PassingName(backup), backup, failure)) {
        failure.Report(db.Ui(), "Backup", BackupFileName);
        db.OpenDatabase();
        return false;
    }
    counts.oldRecords = std::max(0LL, copied - 1);
    ShowCounts(changed, counts);
    db.OpenDatabase();
    if (!db.IsOpen()) {
        return false; // reported by the open: no success
    }
    db.Ui().ShowInfo("Backup File Created.", 0);
    // In memory only: Milebook.dbf gets it with the next write of record 0.
    db.Header.SetLastBackupDate(TodayDate(db.Ui().Today()));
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
    if (const std::string problem = DatabaseFileProblem(db.Io(), source); !problem.empty()) {
        FileFailure failure;
        failure.Set("cannot restore", source, "it is no Milebook database: " + problem);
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
    counts = {};
    ShowCounts(changed, counts);

    // The source is opened once: what is checked is what is copied, whatever its name is given since.
    FileIo& io = db.Io();
    FileFailure failure;
    FileHandle in(io, OpenForReading(io, source, failure));
    if (in.Valid()) {
        const std::string problem = DatabaseFileProblemAt(io, in.Get());
        if (!problem.empty()) {
            failure.Set("cannot restore", source, "it is no Milebook database: " + problem);
        }
    }
    // The database as it is now is kept first, so that no restore can lose it; a damaged one byte for
    // byte. The source itself is never pruned.
    if (!failure.Failed()) {
        MakeDatedCopy(db, failure, source);
    }
    const long long copied =
        failure.Failed() ? -1 : CopyFrom(io, in.Get(), source, PassingName(database), failure);
    in.Close(source, failure);
    if (failure.Failed() || !Replace(db, PassingName(database), database, failure)) {
        io.Unlink(PassingName(database).c_str());
        failure.Report(db.Ui(), "Restore", DatabaseFileName);
        if (wasOpen) {
            db.OpenDatabase();
        }
        return false;
    }
    counts.oldRecords = tripsBefore;
    counts.newRecords = copied - 1;
    ShowCounts(changed, counts);
    db.OpenDatabase();
    if (!db.IsOpen()) {
        return false; // reported by the open: no success
    }
    db.Ui().ShowInfo("Backup File Restored.", 0);
    if (wasOpen) {
        db.Header.SetLastBackupDate(lastBackup);
    }
    return true;
}

std::string DatabaseFileProblem(FileIo& io, const std::string& path) {
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    const std::string problem = DatabaseFileProblemAt(io, fd);
    return problem;
}

std::string DatabaseFileProblemAt(FileIo& io, int fd) {
    struct stat st {};
    HeaderRecord header;
    std::string problem;
    if (io.Fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "it is not a regular file";
    } else if (st.st_size < RecordSize) {
        problem = "it holds " + std::to_string(st.st_size) + " bytes, less than one header record";
    } else if (st.st_size % RecordSize != 0) {
        problem = "its " + std::to_string(st.st_size) + " bytes are not a whole number of 256-byte records";
    } else if (st.st_size / RecordSize > MaxRecordCount) {
        problem = "it holds " + std::to_string(st.st_size / RecordSize) +
                  " records, more than the 65535 a database can hold";
    } else if (const ssize_t got = io.Pread(fd, header.Data(), RecordSize, 0); got != RecordSize) {
        problem = "its header cannot be read" + (got < 0 ? ": " + std::string(std::strerror(errno)) : "");
    } else if (header.Data()[0] > HeaderRecord::VehicleNameCapacity) {
        problem = "its vehicle name is longer than its field";
    } else if (header.Data()[13] > HeaderRecord::SearchTextCapacity) {
        problem = "its search text is longer than its field";
    } else {
        for (const double value :
             {header.TankSize(), header.MpgHigh(), header.MpgLow(), header.CostHigh(), header.CostLow()}) {
            if (!std::isfinite(value)) {
                problem = "its header holds a number that is not finite";
            }
        }
    }
    return problem;
}
