#include "maint/backupscore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"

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

MaintStepHook stepHook = nullptr;

void Step(const char* name) {
    if (stepHook != nullptr) {
        stepHook(name);
    }
}

constexpr long long ChunkRecords = 256; // records moved per read or write

// The first file error of an operation; later ones follow from it and are not reported.
class Failure {
public:
    bool Failed() const { return !text_.empty(); }
    void Set(const std::string& what, const std::string& path, const std::string& reason) {
        if (text_.empty()) {
            text_ = what + " " + path + ": " + reason + ".";
        }
    }
    void Set(const std::string& what, const std::string& path, int error) {
        Set(what, path, std::string(std::strerror(error != 0 ? error : EIO)));
    }
    void Report(Seam& seam, const std::string& operation, const std::string& kept) const {
        seam.ShowErrorBox(operation + " failed: " + text_ + "\n" + kept + " has been left as it was.");
    }

private:
    std::string text_;
};

// A file descriptor that is closed, without a report, when the operation gives up on it.
class Fd {
public:
    Fd(FileIo& io, int fd) : io_(io), fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            io_.Close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes and reports a failure: a close can be where a delayed write error shows.
    void Close(const std::string& path, Failure& failure) {
        Step("close");
        if (fd_ >= 0 && io_.Close(fd_) != 0) {
            failure.Set("cannot close", path, errno);
        }
        fd_ = -1;
    }

private:
    FileIo& io_;
    int fd_ = -1;
};

int OpenForReading(FileIo& io, const std::string& path, Failure& failure) {
    Step("open");
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure.Set("cannot open", path, errno);
    }
    return fd;
}

// A new, empty file. Whatever held the name before is removed first, so nothing is written through an
// old link. It gets the permissions of the file it is made from.
int CreateFresh(FileIo& io, const std::string& path, mode_t mode, Failure& failure) {
    Step("create");
    if (io.Unlink(path.c_str()) != 0 && errno != ENOENT) {
        failure.Set("cannot replace", path, errno);
        return -1;
    }
    const int fd = io.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure.Set("cannot create", path, errno);
        return -1;
    }
    io.Fchmod(fd, mode & 0666);
    return fd;
}

// Whole records only: a partial record at the end of a file does not count (as when the file is opened).
long long WholeRecords(FileIo& io, int fd, mode_t& mode, const std::string& path, Failure& failure) {
    struct stat st {};
    if (io.Fstat(fd, &st) != 0) {
        failure.Set("cannot read", path, errno);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        failure.Set("cannot read", path, "not a regular file");
        return 0;
    }
    mode = st.st_mode;
    return st.st_size / RecordSize;
}

bool ReadAt(FileIo& io, int fd, uint8_t* data, size_t size, long long offset, const std::string& path,
            Failure& failure) {
    Step("read");
    size_t done = 0;
    while (done < size) {
        const ssize_t got = io.Pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            failure.Set("cannot read", path, errno);
            return false;
        }
        if (got == 0) {
            failure.Set("cannot read", path, "the file ended early");
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteOut(FileIo& io, int fd, const uint8_t* data, size_t size, const std::string& path,
              Failure& failure) {
    Step("write");
    size_t done = 0;
    while (done < size) {
        const ssize_t put = io.Write(fd, data + done, size - done);
        if (put <= 0) {
            failure.Set("cannot write", path, put < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool Flush(FileIo& io, int fd, const std::string& path, Failure& failure) {
    Step("flush");
    if (io.Fsync(fd) != 0) {
        failure.Set("cannot flush", path, errno);
        return false;
    }
    return true;
}

// Makes the renames in a folder durable. Some file systems cannot flush a folder; the files are in
// place either way, so this is best effort.
void FlushFolderAt(FileIo& io, const std::string& folder) {
    Step("flush folder");
    const int fd = io.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        io.Fsync(fd);
        io.Close(fd);
    }
}

void FlushFolder(const Database& db) {
    FlushFolderAt(db.Io(), db.Folder().empty() ? std::string(".") : db.Folder());
}

// A file's bytes mapped read-only and read in at once: far cheaper than faulting in a fresh buffer. Where
// the file system cannot map files, they are read into memory instead.
class Mapping {
public:
    Mapping(FileIo& io, int fd, size_t size, const std::string& path, Failure& failure)
        : io_(io), size_(size) {
        Step("read");
        void* at = io.Mmap(size, fd);
        if (at != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(at);
            mapped_ = true;
            return;
        }
        copy_.resize(size);
        constexpr size_t Chunk = static_cast<size_t>(ChunkRecords) * RecordSize;
        for (size_t done = 0; done < size; done += Chunk) {
            if (!ReadAt(io, fd, copy_.data() + done, std::min(Chunk, size - done),
                        static_cast<long long>(done), path, failure)) {
                return;
            }
        }
        data_ = copy_.data();
    }
    ~Mapping() {
        if (mapped_) {
            io_.Munmap(const_cast<uint8_t*>(data_), size_);
        }
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const uint8_t* data() const { return data_; }

private:
    FileIo& io_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::vector<uint8_t> copy_;
};

// Copies the whole records of `from` to a new file `to`, flushed and closed. The number of records
// copied, or -1 after a failure (and `to` removed).
long long CopyRecords(FileIo& io, const std::string& from, const std::string& to, Failure& failure) {
    Fd in(io, OpenForReading(io, from, failure));
    if (!in.Valid()) {
        return -1;
    }
    mode_t mode = 0644;
    const long long records =
        std::min<long long>(WholeRecords(io, in.Get(), mode, from, failure), MaxRecordCount);
    if (failure.Failed()) {
        return -1;
    }
    Fd out(io, CreateFresh(io, to, mode, failure));
    if (!out.Valid()) {
        return -1;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(ChunkRecords) * RecordSize);
    for (long long first = 0; first < records && !failure.Failed(); first += ChunkRecords) {
        const size_t size = static_cast<size_t>(std::min(ChunkRecords, records - first)) * RecordSize;
        if (ReadAt(io, in.Get(), buffer.data(), size, first * RecordSize, from, failure)) {
            WriteOut(io, out.Get(), buffer.data(), size, to, failure);
        }
    }
    if (!failure.Failed()) {
        Flush(io, out.Get(), to, failure);
    }
    out.Close(to, failure);
    in.Close(from, failure);
    if (failure.Failed()) {
        io.Unlink(to.c_str());
        return -1;
    }
    return records;
}

// Puts a complete, flushed file in place of another in one step.
bool Replace(const Database& db, const std::string& from, const std::string& to, Failure& failure) {
    Step("rename");
    if (db.Io().Rename(from.c_str(), to.c_str()) != 0) {
        failure.Set("cannot rename " + from + " to", to, errno);
        db.Io().Unlink(from.c_str());
        return false;
    }
    FlushFolder(db);
    return true;
}

// A copy made under a passing name that only becomes `target` when it is complete.
std::string PassingName(const std::string& target) {
    return target + ".new";
}

void Show(const CountsChanged& changed, const MaintCounts& counts) {
    if (changed) {
        changed(counts);
    }
}

// Keeps the database as it is now under Milebook.Sav while Milebook.dbf stays in place: a second name
// for the same file where the file system allows one, else a flushed copy.
bool KeepAsSaved(const Database& db, const std::string& database, const std::string& saved) {
    FileIo& io = db.Io();
    Step("delete");
    io.Unlink(saved.c_str());
    Step("link");
    if (io.Link(database.c_str(), saved.c_str()) == 0) {
        return true;
    }
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS &&
        errno != EMLINK) {
        return false;
    }
    Failure failure;
    return CopyRecords(io, database, PassingName(saved), failure) >= 0 &&
           Replace(db, PassingName(saved), saved, failure);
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

// Keeps Milebook.dbf, closed and locked, as a new dated copy; only then are the oldest copies beyond
// the newest ten removed.
bool MakeDatedCopy(Database& db, Failure& failure) {
    FileIo& io = db.Io();
    const std::string folder = db.PathOf(DatedFolderName);
    Step("mkdir");
    if (io.Mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        failure.Set("cannot create", folder, errno);
        return false;
    }
    // A second copy within the same second takes the next free second.
    const std::time_t now = Now();
    std::string target;
    for (int later = 0; later < 60; ++later) {
        target = folder + "/" + DatedCopyName(now + later);
        struct stat st {};
        if (io.Stat(target.c_str(), &st) != 0) {
            break;
        }
    }
    if (CopyRecords(io, db.PathOf(DatabaseFileName), PassingName(target), failure) < 0) {
        return false;
    }
    Step("rename");
    if (io.Rename(PassingName(target).c_str(), target.c_str()) != 0) {
        failure.Set("cannot rename " + PassingName(target) + " to", target, errno);
        io.Unlink(PassingName(target).c_str());
        return false;
    }
    FlushFolderAt(io, folder);
    std::vector<std::string> copies;
    std::vector<std::string> stale;
    DatedCopiesIn(folder, copies, stale);
    for (const std::string& name : stale) {
        io.Unlink((folder + "/" + name).c_str());
    }
    for (size_t i = 0; i + DatedCopiesKept < copies.size(); ++i) {
        Step("delete");
        io.Unlink((folder + "/" + copies[i]).c_str());
    }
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
    struct stat st {};
    return io.Stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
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
    Failure failure;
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

void SetMaintStepHook(MaintStepHook hook) {
    stepHook = hook;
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

// Closes the database for an operation that replaces files, keeping the lock. False when the closing
// write of record 0 failed (reported): the operation then stops with the database reopened.
bool CloseForMaintenance(Database& db) {
    if (!db.IsOpen()) {
        db.Ui().ShowErrorBox("The database file " + db.PathOf(DatabaseFileName) +
                             " is not open; nothing has been changed.");
        return false;
    }
    db.CloseDatabase();
    if (!db.IoOk) {
        db.OpenDatabase();
        return false;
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

    Failure failure;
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
    db.Ui().ShowInfo("Backup File Created.", 0);
    db.OpenDatabase();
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
        Failure failure;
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

    Failure failure;
    const std::string problem = DatabaseFileProblem(db.Io(), source);
    if (!problem.empty()) {
        failure.Set("cannot restore", source, "it is no Milebook database: " + problem);
    }
    // The database as it is now is kept first, so that no restore can lose it. A database that was not
    // opened (its header is damaged) holds nothing a copy could keep.
    if (!failure.Failed() && wasOpen) {
        MakeDatedCopy(db, failure);
    }
    const long long copied =
        failure.Failed() ? -1 : CopyRecords(db.Io(), source, PassingName(database), failure);
    if (failure.Failed() || !Replace(db, PassingName(database), database, failure)) {
        failure.Report(db.Ui(), "Restore", DatabaseFileName);
        if (wasOpen) {
            db.OpenDatabase();
        }
        return false;
    }
    counts.oldRecords = tripsBefore;
    counts.newRecords = copied - 1;
    Show(changed, counts);
    db.Ui().ShowInfo("Backup File Restored.", 0);
    db.OpenDatabase();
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
    } else if (io.Pread(fd, header.Data(), RecordSize, 0) != RecordSize) {
        problem = "its header cannot be read";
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
    io.Close(fd);
    return problem;
}

ReplaceEnd ReplaceDatabase(Database& db, const char* operation,
                           const std::function<bool(const OldDatabase& old, const PutRecords& put)>& build) {
    const std::string database = db.PathOf(DatabaseFileName);
    const std::string fresh = db.PathOf(RebuildFileName);
    const std::string saved = db.PathOf(SavedFileName);
    FileIo& io = db.Io();

    Failure failure;
    auto giveUp = [&]() {
        failure.Report(db.Ui(), operation, DatabaseFileName);
        io.Unlink(fresh.c_str());
        return ReplaceEnd::Failed;
    };

    // The old file is mapped whole; `build` reads it as it likes and writes the new file in order.
    Fd in(io, OpenForReading(io, database, failure));
    if (!in.Valid()) {
        return giveUp();
    }
    mode_t mode = 0644;
    const long long records =
        std::min<long long>(WholeRecords(io, in.Get(), mode, database, failure), MaxRecordCount);
    if (!failure.Failed() && records < 1) {
        std::string what = std::string("cannot ") + operation;
        what[7] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[7])));
        failure.Set(what, database, "it holds no complete record");
    }
    if (failure.Failed()) {
        return giveUp();
    }
    Mapping old(io, in.Get(), static_cast<size_t>(records) * RecordSize, database, failure);
    if (failure.Failed()) {
        return giveUp();
    }
    Fd out(io, CreateFresh(io, fresh, mode, failure));
    if (!out.Valid()) {
        return giveUp();
    }
    constexpr size_t ChunkBytes = static_cast<size_t>(ChunkRecords) * RecordSize;
    std::vector<uint8_t> buffer;
    buffer.reserve(ChunkBytes);
    const PutRecords put = [&](const uint8_t* data, long long count) {
        const uint8_t* end = data + static_cast<size_t>(count) * RecordSize;
        while (data < end && !failure.Failed()) {
            const size_t take = std::min(ChunkBytes - buffer.size(), static_cast<size_t>(end - data));
            buffer.insert(buffer.end(), data, data + take);
            data += take;
            if (buffer.size() == ChunkBytes &&
                WriteOut(io, out.Get(), buffer.data(), buffer.size(), fresh, failure)) {
                buffer.clear();
            }
        }
        return !failure.Failed();
    };
    if (!build({old.data(), records}, put) || failure.Failed()) {
        return giveUp();
    }
    if (!buffer.empty()) {
        WriteOut(io, out.Get(), buffer.data(), buffer.size(), fresh, failure);
    }
    if (!failure.Failed()) {
        Flush(io, out.Get(), fresh, failure);
    }
    out.Close(fresh, failure);
    in.Close(database, failure);
    if (failure.Failed()) {
        return giveUp();
    }

    // Milebook.dbf never goes missing: the old file gets its second name Milebook.Sav first, and the new
    // one then takes the name Milebook.dbf in a single rename.
    if (!KeepAsSaved(db, database, saved)) {
        return ReplaceEnd::KeepFailed;
    }
    Step("rename");
    if (io.Rename(fresh.c_str(), database.c_str()) != 0) {
        // Milebook.dbf still holds the old data: the saved copy goes back to being just that file.
        io.Unlink(saved.c_str());
        FlushFolder(db);
        return ReplaceEnd::RenameFailed;
    }
    FlushFolder(db);
    db.NoteChanges(); // so that the end of the run keeps a dated copy
    return ReplaceEnd::Done;
}

bool RebuildData(Database& db, bool deleteGarbage, MaintCounts& counts, const CountsChanged& changed) {
    const Database::LockHold hold(db);
    if (!hold.Held()) {
        return false;
    }
    db.Header.SetCurrentRecord(1);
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
        if (!put(old.data, 1)) {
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
        db.Ui().ShowInfo("Database Rebuild Complete.", 0);
        break;
    case ReplaceEnd::Failed:
        break;
    case ReplaceEnd::KeepFailed:
        db.Ui().ShowInfo("Error renaming Source file.", 10);
        // Without the saved copy the new file is not put in place; Milebook.Tmp stays for a look.
        db.Ui().ShowInfo("Error renaming Saved file.", 10);
        break;
    case ReplaceEnd::RenameFailed:
        db.Ui().ShowInfo("Error renaming Saved file.", 10);
        break;
    }
    db.OpenDatabase();
    return end == ReplaceEnd::Done;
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
