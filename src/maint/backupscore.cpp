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

void Show(const CountsChanged& changed, const MaintCounts& counts) {
    if (changed) {
        changed(counts);
    }
}

WallClock datedClock = nullptr;

std::time_t Now() {
    return datedClock != nullptr ? datedClock() : std::time(nullptr);
}

// "Milebook-YYYYMMDD-HHMMSS.dbf": 28 characters, digits where the pattern has them.
bool IsDatedCopyName(const std::string& name) {
    const std::string pattern = "Milebook-DDDDDDDD-DDDDDD.dbf";
    if (name.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (pattern[i] == 'D' ? (name[i] < '0' || name[i] > '9') : name[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// The dated copies in the folder, oldest first (their names sort by time); and the passing names left
// behind by a copy that was cut short.
void DatedCopiesIn(const std::string& folder, std::vector<std::string>& copies,
                   std::vector<std::string>& stale) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsDatedCopyName(name)) {
            copies.push_back(name);
        } else if (name.size() > 4 && IsDatedCopyName(name.substr(0, name.size() - 4)) &&
                   name.ends_with(".new")) {
            stale.push_back(name);
        }
    }
    std::sort(copies.begin(), copies.end());
}

// Removes the valid copies behind the newest ten. The copy just made counts as the newest, one named with
// a later time than it (a clock that was ahead, copies from another machine) as older than every other;
// a file that is no valid copy is neither counted nor removed, and neither is `keep` (the source of a
// restore in progress) nor the copy just made.
void PruneDatedCopies(FileIo& io, const std::string& folder, const std::string& made,
                      const std::string& keep) {
    std::vector<std::string> copies;
    std::vector<std::string> stale;
    DatedCopiesIn(folder, copies, stale);
    for (const std::string& name : stale) {
        io.Unlink((folder + "/" + name).c_str());
    }
    std::vector<std::string> present;
    std::vector<std::string> future;
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        if (*it == made || !DatabaseFileProblem(io, folder + "/" + *it).empty()) {
            continue;
        }
        (*it > made ? future : present).push_back(*it);
    }
    present.insert(present.end(), future.begin(), future.end()); // newest first
    for (size_t i = DatedCopiesKept - 1; i < present.size(); ++i) {
        const std::string path = folder + "/" + present[i];
        if (path == keep) {
            continue;
        }
        MaintStep("delete");
        io.Unlink(path.c_str());
    }
}

// Keeps Milebook.dbf, closed and locked, as a new dated copy; only then are the oldest copies beyond
// the newest ten removed. A Milebook.dbf whose header could not be read is kept byte for byte. No
// Milebook.dbf at all: nothing to keep. `keep` is never removed.
bool MakeDatedCopy(Database& db, FileFailure& failure, const std::string& keep = {}) {
    FileIo& io = db.Io();
    const std::string database = db.PathOf(DatabaseFileName);
    FileHandle in(io, io.Open(database.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.Valid()) {
        if (errno == ENOENT) {
            return true;
        }
        failure.Set("cannot open", database, errno);
        return false;
    }
    const std::string folder = db.PathOf(DatedFolderName);
    MaintStep("mkdir");
    if (io.Mkdir(folder.c_str(), 0777) == 0) {
        // The new folder's name must last before anything is kept in it.
        if (!FlushFolder(db, failure, "")) {
            return false;
        }
    } else if (errno != EEXIST) {
        failure.Set("cannot create", folder, errno);
        return false;
    }
    // Only a real folder: a link would put the copies (and their pruning) somewhere else.
    const int folderFd = io.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        const int error = errno;
        failure.Set("cannot keep a dated copy in", folder,
                    error == ENOTDIR || error == ELOOP
                        ? "it is not a folder but a link or a file; move it out of the way"
                        : std::string(std::strerror(error)));
        return false;
    }
    io.Close(folderFd);
    // A second copy within the same second takes the next free second.
    const std::time_t now = Now();
    std::string target;
    for (int later = 0;; ++later) {
        target = folder + "/" + DatedCopyName(now + later);
        struct stat st {};
        if (io.Stat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                break;
            }
            failure.Set("cannot look at", target, errno);
            return false;
        }
        if (later == 59) {
            failure.Set("cannot keep a dated copy in", folder, "every name of the next minute is taken");
            return false;
        }
    }
    const bool damaged = !db.IsOpen() && db.HeaderDamaged();
    if (CopyFrom(io, in.Get(), database, PassingName(target), failure, damaged) < 0) {
        return false;
    }
    in.Close(database, failure);
    MaintStep("rename");
    if (failure.Failed() || io.Rename(PassingName(target).c_str(), target.c_str()) != 0) {
        failure.Set("cannot rename " + PassingName(target) + " to", target, errno);
        io.Unlink(PassingName(target).c_str());
        return false;
    }
    if (!FlushFolderAt(io, folder, failure, std::string(DatedFolderName) + target.substr(folder.size()),
                       false)) {
        return false;
    }
    PruneDatedCopies(io, folder, target.substr(folder.size() + 1), keep);
    return true;
}

std::string LocalTimeText(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return DateText(TodayDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}), 0) + " " + text;
}

bool FileExists(FileIo& io, const std::string& path) {
    // Every cause but a missing file is for the open that follows to report.
    struct stat st {};
    return io.Stat(path.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : errno != ENOENT;
}

} // namespace

std::string LocalTimeText(std::time_t time, const char* format) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    return std::strftime(text, sizeof text, format, &local) != 0 ? text : "";
}

std::string DatedCopyName(std::time_t time) {
    return LocalTimeText(time, "Milebook-%Y%m%d-%H%M%S.dbf");
}

void SetDatedCopyClock(WallClock clock) {
    datedClock = clock;
}

bool KeepCopyAtExit(Database& db) {
    if (!db.WroteChanges() || db.IsOpen()) {
        return true;
    }
    FileFailure failure;
    if (MakeDatedCopy(db, failure)) {
        return true;
    }
    failure.Report(db.Ui(), "Keeping a dated copy", "Every older copy");
    return false;
}

std::vector<BackupFile> ListBackupFiles(const Database& db) {
    std::vector<BackupFile> files;
    FileIo& io = db.Io();
    auto add = [&](const std::string& name, std::time_t time) {
        BackupFile file;
        file.name = name;
        file.path = db.PathOf(name);
        struct stat st {};
        if (io.Stat(file.path.c_str(), &st) != 0) {
            return;
        }
        file.time = time != 0 ? time : st.st_mtime;
        file.size = st.st_size;
        file.records =
            std::max<long long>(0, std::min<long long>(st.st_size / RecordSize, MaxRecordCount) - 1);
        file.problem = DatabaseFileProblem(io, file.path);
        files.push_back(file);
    };
    add(BackupFileName, 0);
    std::vector<std::string> copies;
    std::vector<std::string> stale;
    DatedCopiesIn(db.PathOf(DatedFolderName), copies, stale);
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        std::tm local{};
        local.tm_isdst = -1;
        const std::string& n = *it;
        local.tm_year = std::stoi(n.substr(9, 4)) - 1900;
        local.tm_mon = std::stoi(n.substr(13, 2)) - 1;
        local.tm_mday = std::stoi(n.substr(15, 2));
        local.tm_hour = std::stoi(n.substr(18, 2));
        local.tm_min = std::stoi(n.substr(20, 2));
        local.tm_sec = std::stoi(n.substr(22, 2));
        add(std::string(DatedFolderName) + "/" + n, std::mktime(&local));
    }
    return files;
}

std::string RestoreComparison(const Database& db, const std::string& source) {
    auto describe = [&db](const std::string& path, const std::string& name) {
        struct stat st {};
        if (db.Io().Stat(path.c_str(), &st) != 0) {
            return name + " cannot be read";
        }
        const long long records =
            std::max<long long>(0, std::min<long long>(st.st_size / RecordSize, MaxRecordCount) - 1);
        return name + " of " + LocalTimeText(st.st_mtime) + " holds " + std::to_string(records) +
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

bool ConfirmRebuild(Seam& seam, bool& deleteGarbage) {
    if (seam.AskYesNo("Rebuild Database ?.", 0) == "No") {
        return false;
    }
    if (deleteGarbage && seam.AskYesNo("Do you want to delete records ?.", 0) == "No") {
        deleteGarbage = false;
    }
    return true;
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
    Show(changed, counts);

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
    Show(changed, counts);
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
    Show(changed, counts);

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
    Show(changed, counts);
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

bool RebuildData(Database& db, bool deleteGarbage, MaintCounts& counts, const CountsChanged& changed) {
    const Database::LockHold hold(db);
    if (!hold.Held()) {
        return false;
    }
    if (!CloseForMaintenance(db)) {
        return false;
    }

    const ReplaceEnd end = ReplaceDatabase(db, "Rebuild", [&](const OldDatabase& old, const PutRecords& put) {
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
        Show(changed, counts);
        if (index.size() > 1) {
            SortRebuildIndex(index);
        }
        // The new header counts the new file's records and points at its first record before the file
        // takes its name: no moment shows a header that does not fit its file. The old file keeps its own.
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
    });
    switch (end) {
    case ReplaceEnd::Done:
    case ReplaceEnd::Failed:
    case ReplaceEnd::NotDurable:
        break;
    case ReplaceEnd::KeepFailed:
        db.Ui().ShowInfo("Error renaming Source file.", 10);
        // Without the saved copy the new file is not put in place.
        db.Ui().ShowInfo("Error renaming Saved file.", 10);
        break;
    case ReplaceEnd::RenameFailed:
        db.Ui().ShowInfo("Error renaming Saved file.", 10);
        break;
    }
    db.OpenDatabase();
    if (end != ReplaceEnd::Done || !db.IsOpen()) {
        return false; // reported: no success
    }
    db.Ui().ShowInfo("Database Rebuild Complete.", 0);
    return true;
}

void SortRebuildIndex(std::vector<RebuildEntry>& index) {
    std::stable_sort(index.begin(), index.end(),
                     [](const RebuildEntry& a, const RebuildEntry& b) { return a.date < b.date; });
}

void ExchangeSortRebuildIndex(std::vector<RebuildEntry>& index) {
    if (index.size() < 2) {
        return;
    }
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (size_t i = 0; i + 1 < index.size(); ++i) {
            if (index[i + 1].date < index[i].date) {
                std::swap(index[i], index[i + 1]);
                exchanged = true;
            }
        }
    }
}
