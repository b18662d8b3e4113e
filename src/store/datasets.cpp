#include "store/datasets.h"

#include "store/fillupstate.h"

#include "store/changeset.h"
#include "store/replace.h"
#include "store/showmess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long long ScanRecords = 256; // records per read of a sequential scan

} // namespace

bool IsDataSetFileName(std::string_view name) {
    for (const char* file : {DatabaseFileName, BackupFileName, SavedFileName, RebuildFileName, IntentFileName,
                             LockFileName, FillUpStateFileName}) {
        if (name == file) {
            return true;
        }
    }
    return name.starts_with("Milebook.") && name.ends_with(PassingSuffix);
}

long long UsedRecords(long long fileRecords, const std::function<bool(long long)>& isZero) {
    long long used = fileRecords;
    while (used > 1 && isZero(used - 1)) {
        --used;
    }
    return used;
}

bool IsAllZero(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

std::string HelpNotOpenedText(const std::string& path) {
    return "There is no program to open the help page:\n" + path +
           "\nOpen it in a web browser, or install xdg-utils.";
}

std::string DataFolderProblem(const std::string& folder) {
    const std::string name = "the data folder " + (folder.empty() ? std::string(".") : folder);
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? std::string() : name + " is not a folder";
    }
    if (errno == ENOENT) {
        return name + " does not exist";
    }
    return name + " cannot be used: " + ErrorText(errno);
}

Database::Database(std::string folder, Seam& seam) : folder_(std::move(folder)), seam_(seam) {
    // A write past a file-size limit must fail with EFBIG and be reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

Database::~Database() {
    if (fd_ >= 0) {
        Io().Close(fd_);
    }
    if (lockFd_ >= 0) {
        ReleaseLock();
    }
}

std::string Database::PathOf(const std::string& fileName) const {
    return folder_.empty() ? fileName : folder_ + "/" + fileName;
}

void Database::Fail(int error) {
    if (pendingError_ == 0) {
        pendingError_ = error != 0 ? error : EIO;
    }
}

void Database::CheckIo(int n) {
    const int error = pendingError_;
    pendingError_ = 0;
    IoOk = error == 0;
    if (!IoOk) {
        lastError_ = error;
        seam_.ShowFileError(n, ErrorText(error));
    }
}

// The lock is a file of its own in the data folder, never replaced (Milebook.dbf is replaced by renames, so
// a lock on it would stay with the old file). It is open only to those who may write the log: its group
// is the log's and its mode gives read and write where the log gives write, so that a user who may only
// look into the folder cannot take it and stop the owner. The writer removes it as it lets go, so that
// nothing is left behind (a crash's stays: it holds nothing); whoever locked a file that is no longer the
// folder's lock file tries again.
// Where no lock file can be made and there is none (a read-only disk), the folder itself is locked, as
// by every Milebook there.
int Database::OpenLock(bool writer, bool& isFile, bool& created, int& error) {
    const std::string folder = folder_.empty() ? std::string(".") : folder_;
    const std::string path = PathOf(LockFileName);
    struct stat log {};
    const bool haveLog = Io().Stat(PathOf(DatabaseFileName).c_str(), &log) == 0;
    const mode_t mode = static_cast<mode_t>(0600 | (haveLog && (log.st_mode & S_IWGRP) != 0 ? 060 : 0) |
                                            (haveLog && (log.st_mode & S_IWOTH) != 0 ? 06 : 0));
    isFile = true;
    created = false;
    int fd = -1;
    if (writer) {
        for (int tries = 0; tries < 3; ++tries) {
            fd = Io().Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            created = fd >= 0;
            if (fd >= 0 || errno != EEXIST) {
                break;
            }
            // There already; removed by its holder between the two opens, it is made again.
            fd = Io().Open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || errno != ENOENT) {
                break;
            }
        }
    }
    if (fd < 0 && (!writer || errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = Io().Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            isFile = false;
            fd = Io().Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The owner of the lock file keeps it as open as the log, which may have been shared or made
    // private since. A lock file that keeps other permissions still locks: nothing fails here.
    struct stat st {};
    if (writer && isFile && haveLog && Io().Fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
        mode_t wanted = mode;
        if (st.st_gid != log.st_gid && Io().Fchown(fd, static_cast<uid_t>(-1), log.st_gid) != 0) {
            wanted &= ~static_cast<mode_t>(070);
        }
        if ((st.st_mode & 07777) != wanted) {
            Io().Fchmod(fd, wanted);
        }
    }
    return fd;
}

bool Database::StillTheLockFile(int fd) {
    struct stat held {};
    struct stat named {};
    return Io().Fstat(fd, &held) == 0 && Io().Lstat(PathOf(LockFileName).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool Database::TakeLock() {
    if (lockFd_ >= 0) {
        return true;
    }
    const std::string folder = folder_.empty() ? std::string(".") : folder_;
    const std::string path = PathOf(DatabaseFileName);
    // A reader that is opening the file holds the lock shared for a moment: wait that out.
    int fd = -1;
    int error = 0;
    bool opened = false;
    bool isFile = false;
    for (int attempt = 0; attempt < 25; ++attempt) {
        bool created = false;
        fd = OpenLock(true, isFile, created, error);
        opened = fd >= 0;
        if (!opened) {
            break;
        }
        const int result = Io().Flock(fd, LOCK_EX | LOCK_NB);
        if (result == 0 && (!isFile || StillTheLockFile(fd))) {
            break;
        }
        error = result == 0 ? EWOULDBLOCK : errno;
        // A lock file made here that cannot be locked at all goes again; one that another Milebook holds
        // (it may have opened it since) is that one's.
        if (created && error != EWOULDBLOCK) {
            Io().Unlink(PathOf(LockFileName).c_str());
        }
        Io().Close(fd);
        fd = -1;
        if (error != EWOULDBLOCK) {
            break;
        }
        ::usleep(10000);
    }
    if (fd >= 0) {
        lockFd_ = fd;
        lockIsFile_ = isFile;
        return true;
    }
    if (!opened && error == ENOENT) {
        return true; // no folder, no database: the open that follows says so
    }
    if (!opened && error == EACCES) {
        seam_.ShowErrorBox("The database file " + path + " cannot be locked: the lock file " +
                           PathOf(LockFileName) + " cannot be opened (" + ErrorText(error) +
                           "); only who may change the database may lock it.\nNothing has been changed.");
    } else if (!opened) {
        seam_.ShowErrorBox("The folder " + folder + " cannot be opened to lock the database: " +
                           ErrorText(error) + ".\nNothing has been changed.");
    } else if (error == EWOULDBLOCK) {
        seam_.ShowErrorBox("The database file " + path +
                           " is in use by another Milebook.\nClose the other Milebook first; nothing has "
                           "been changed.");
    } else {
        seam_.ShowErrorBox("The database file " + path + " cannot be locked: the file system of " + folder +
                           " refused the lock (" + ErrorText(error) + ").\nNothing has been changed.");
    }
    return false;
}

void Database::ReleaseLockIfIdle() {
    if (lockHolds_ == 0 && fd_ < 0 && lockFd_ >= 0) {
        ReleaseLock();
    }
}

void Database::ReleaseLock() {
    // Removed while still held: no other Milebook can have it in between.
    if (lockIsFile_) {
        Io().Unlink(PathOf(LockFileName).c_str());
    }
    Io().Close(lockFd_);
    lockFd_ = -1;
}

Database::LockHold::LockHold(Database& db) : db_(db) {
    if (db_.readOnly_) {
        db_.seam_.ShowErrorBox("The database file " + db_.PathOf(DatabaseFileName) +
                               " is open for reading only; nothing has been changed.");
        return;
    }
    // A missing folder has nothing to lock; whatever the operation tries there fails and says so.
    held_ = db_.TakeLock();
    if (held_) {
        ++db_.lockHolds_;
    }
}

Database::LockHold::~LockHold() {
    if (held_) {
        --db_.lockHolds_;
        db_.ReleaseLockIfIdle();
    }
}

void Database::OpenFailed(const std::string& text, const std::string& reason) {
    if (reopenReason_ != nullptr) {
        *reopenReason_ = reason;
    } else {
        seam_.ShowErrorBox(text);
    }
}

bool Database::Reopen(const std::string& done) {
    return ReopenSaying(done, false);
}

bool Database::FinishPending() {
    const PendingChange pending = FinishPendingChange(Io(), folder_);
    if (pending.finished) {
        return true;
    }
    std::string remains = pending.remains;
    if (remains.ends_with(".")) {
        remains.pop_back();
    }
    const std::string folder = folder_.empty() ? std::string(".") : folder_;
    if (pending.unreadable) {
        // Not even known whether a change waits: nothing may be read or written until it is.
        OpenFailed(
            "The data folder " + folder + " cannot be opened: " + remains +
                ".\nWhether a change waits to be finished there cannot be told; nothing has been changed.",
            "whether a change waits in the data folder cannot be told (" + remains + ")");
        return false;
    }
    OpenFailed("The last change to the data folder " + folder +
                   " has been made, but it is not finished yet: " + remains +
                   ".\nIt will be finished when the folder is next opened; nothing else has been changed.",
               "the last change to the data folder is not finished yet (" + remains +
                   "); it will be finished when the folder is next opened");
    return false;
}

bool Database::ReopenAfterChange(const std::string& done) {
    return ReopenSaying(done, true);
}

// A failed reopen is said after `done`: as a notice once the change is made, else as an error.
bool Database::ReopenSaying(const std::string& done, bool asNotice) {
    std::string reason;
    reopenReason_ = &reason;
    OpenDatabase();
    reopenReason_ = nullptr;
    if (IsOpen()) {
        return true;
    }
    if (!reason.empty()) {
        const std::string text =
            done + ", but " + PathOf(DatabaseFileName) + " cannot be opened again: " + reason + ".";
        asNotice ? seam_.ShowNotice(text) : seam_.ShowErrorBox(text);
    }
    return false;
}

bool Database::LoadHeader(int fd) {
    const std::string path = PathOf(DatabaseFileName);
    struct stat st {};
    if (Io().Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        Io().Close(fd);
        const bool regular = S_ISREG(st.st_mode) || st.st_mode == 0;
        const std::string reason =
            regular ? "it cannot be read: " + ErrorText(error) : "it is not a regular file";
        OpenFailed("The database file " + path +
                       (regular ? " cannot be read: " + ErrorText(error) + "."
                                : std::string(" is not a regular file.")) +
                       "\nIt has been left as it is.",
                   reason);
        return false;
    }
    HeaderRecord header;
    const ssize_t got = Io().Pread(fd, header.Data(), RecordSize, 0);
    if (got != RecordSize) {
        const int error = got < 0 ? errno : EIO;
        Io().Close(fd);
        // Only a file shorter than its header is damaged; a read that failed says nothing of the bytes.
        headerDamaged_ = st.st_size < RecordSize;
        if (!headerDamaged_) {
            OpenFailed("The database file " + path +
                           " cannot be read: its header (record 0) cannot be read: " + ErrorText(error) +
                           ".\nIt has been left as it is.",
                       "its header (record 0) cannot be read: " + ErrorText(error));
        } else {
            OpenFailed("The database file " + path + " is damaged: it holds " + std::to_string(st.st_size) +
                           " bytes, less than its header (record 0).\nIt has been left as it is; only a "
                           "restore can replace it.",
                       "it holds " + std::to_string(st.st_size) + " bytes, less than its header (record 0)");
        }
        return false;
    }
    const long long records = UsedRecords(st.st_size / RecordSize, [&](long long n) {
        uint8_t data[RecordSize];
        return Io().Pread(fd, data, RecordSize, static_cast<off_t>(n) * RecordSize) == RecordSize &&
               IsAllZero(data, RecordSize);
    });
    usedLimit_ = records;
    unflushedRecords_ = false;
    unflushedHeader_ = false;
    wroteThisOpen_ = false;
    fd_ = fd;
    Header = header;
    openedHeader_ = header;
    diskHeader_ = header;
    scanCount_ = 0;
    position_ = 1;
    fileRecords_ = std::min<long long>(records, MaxRecordCount);
    recordsBeyondLimit_ = records - fileRecords_;
    Header.SetRecordCount(static_cast<uint16_t>(fileRecords_));
    if (recordsBeyondLimit_ > 0) {
        seam_.ShowErrorBox("The database file " + path + " is damaged beyond record " +
                           std::to_string(MaxRecordCount - 1) + ": it holds " + std::to_string(records) +
                           " records, more than a database can hold.\nThe records behind it are not read.");
    }
    return true;
}

void Database::OpenDatabase() {
    if (fd_ >= 0) {
        return;
    }
    headerDamaged_ = false;
    recordsBeyondLimit_ = 0;
    lockedByOther_ = false;
    if (!TakeLock()) {
        return;
    }
    if (!FinishPending()) {
        ReleaseLockIfIdle();
        return;
    }
    const std::string path = PathOf(DatabaseFileName);
    auto tryOpen = [this, &path]() { return Io().Open(path.c_str(), O_RDWR | O_CLOEXEC); };
    int fd = tryOpen();
    if (fd < 0 && errno == ENOENT) {
        seam_.ShowCreatePrompt(*this);
        if (CreateDeclined) {
            ReleaseLockIfIdle();
            return;
        }
        // The prompt may have made the data folder, which had nothing to lock before.
        if (!TakeLock()) {
            return;
        }
        fd = tryOpen();
        if (fd < 0) {
            Fail(errno);
            CheckIo(0);
            ReleaseLockIfIdle();
            return;
        }
    }
    if (fd < 0) {
        const int error = errno;
        OpenFailed("The database file " + path + " exists but cannot be opened: " + ErrorText(error) +
                       ".\nIt has been left as it is.",
                   ErrorText(error));
        ReleaseLockIfIdle();
        return;
    }
    if (!LoadHeader(fd)) {
        ReleaseLockIfIdle();
    }
}

bool Database::OpenForReading() {
    if (fd_ >= 0) {
        return true;
    }
    headerDamaged_ = false;
    recordsBeyondLimit_ = 0;
    lockedByOther_ = false;
    // The lock is only tried, shared, while the file is opened: a reader never makes a writer wait
    // longer than that, and never stops one.
    // One who may only read the log may not open its lock file: such a reader reads without it.
    int lockError = 0;
    bool lockIsFile = false;
    bool lockCreated = false;
    const int lockFd = OpenLock(false, lockIsFile, lockCreated, lockError);
    if (lockFd >= 0 && Io().Flock(lockFd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        lockedByOther_ = true;
    }
    const std::string path = PathOf(DatabaseFileName);
    auto tryOpen = [this, &path]() { return Io().Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); };
    int fd = tryOpen();
    if (fd < 0 && errno == ENOENT) {
        seam_.ShowCreatePrompt(*this);
        if (!CreateDeclined) {
            fd = tryOpen();
        }
    }
    const int error = errno;
    bool opened = false;
    if (fd >= 0) {
        opened = LoadHeader(fd);
    } else if (!CreateDeclined) {
        seam_.ShowErrorBox("The database file " + path +
                           " cannot be opened for reading: " + ErrorText(error) + ".");
    }
    if (lockFd >= 0) {
        Io().Close(lockFd);
    }
    readOnly_ = opened;
    return opened;
}

void Database::CloseDatabase() {
    if (fd_ < 0) {
        return;
    }
    if (readOnly_) {
        Io().Close(fd_);
        fd_ = -1;
        readOnly_ = false;
        scanCount_ = 0;
        return;
    }
    const bool saved = SaveHeader();
    const bool closed = CloseFile();
    // The close's own check must not hide a failed header write.
    IoOk = saved && closed;
}

bool Database::SaveHeader() {
    if (fd_ >= 0 && !readOnly_ && unflushedRecords_) {
        // The barrier: the records first, then the header that counts them.
        if (Io().Fdatasync(fd_) != 0) {
            Fail(errno);
            CheckIo(0);
            return false;
        }
        unflushedRecords_ = false;
    }
    // A header that the file holds already is not written again: a full copy-on-write file system
    // would refuse even that, after the change itself was stored.
    if (fd_ >= 0 && !readOnly_ && Header == diskHeader_) {
        // Written already (the settings write record 0 themselves), but not yet flushed: a change that
        // says it is saved must survive a power cut.
        if (unflushedHeader_ && Io().Fdatasync(fd_) != 0) {
            Fail(errno);
        }
        unflushedHeader_ = false;
        CheckIo(0);
        return IoOk;
    }
    WriteRecord(0, Header);
    if (!IoOk) {
        return false;
    }
    if (Io().Fdatasync(fd_) != 0) {
        Fail(errno);
    }
    unflushedHeader_ = false;
    CheckIo(0);
    return IoOk;
}

bool Database::CloseFile() {
    if (fd_ < 0) {
        return true;
    }
    // A close can be where a delayed write error shows: of a descriptor nothing was written through
    // there is nothing to lose (a file replaced whole was flushed and closed before it took its name).
    if (Io().Close(fd_) != 0 && !readOnly_ && wroteThisOpen_) {
        Fail(errno);
    }
    fd_ = -1;
    readOnly_ = false;
    scanCount_ = 0;
    ReleaseLockIfIdle();
    CheckIo(0);
    return IoOk;
}

Database::TakenBack Database::TakeBackRecord(int n, const HeaderRecord& header) {
    if (fd_ < 0 || readOnly_ || n < 1 || Io().Ftruncate(fd_, static_cast<off_t>(n) * RecordSize) != 0) {
        return TakenBack::No;
    }
    fileRecords_ = std::min<long long>(fileRecords_, n);
    usedLimit_ = std::min<long long>(usedLimit_, n);
    Header = header;
    Header.SetRecordCount(static_cast<uint16_t>(n));
    unflushedRecords_ = false;
    // The cut must last before the record is said to be off: a disk that fails now may keep either.
    if (Io().Fdatasync(fd_) != 0) {
        return TakenBack::InDoubt;
    }
    const int error = pendingError_;
    if (TransferOut(fd_, Header.Data(), 0)) {
        diskHeader_ = Header;
        Io().Fdatasync(fd_);
    }
    pendingError_ = error;
    return TakenBack::Yes;
}

bool Database::CreateDatabase() {
    const std::string path = PathOf(DatabaseFileName);
    // Made under the lock, like every other change of the folder's database.
    const LockHold hold(*this);
    if (!hold.Held()) {
        IoOk = false;
        return false;
    }
    // Written whole under a name of its own and only then given its name, so that a disk failing
    // half-way never leaves a log without its header. Readable by this user alone (less, should the umask
    // say so); sharing it is the user's choice.
    struct stat existing {};
    const std::string fresh = PathOf(
        (std::string(".") + DatabaseFileName + ".staged-" + std::to_string(::getpid()) + "-0").c_str());
    int fd = -1;
    if (Io().Lstat(path.c_str(), &existing) == 0) {
        errno = EEXIST;
    } else {
        // What an ended init left staged; never while a change waits to be finished, whose staged files
        // its intent record names.
        struct stat intent {};
        if (Io().Lstat(PathOf(IntentFileName).c_str(), &intent) != 0 && errno == ENOENT) {
            RemoveStaleFresh(Io(), Folder().empty() ? std::string(".") : Folder(),
                             std::string(".") + DatabaseFileName + ".staged-");
        }
        Io().Unlink(fresh.c_str());
        fd = Io().Open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0 && errno == EEXIST) {
        IoOk = false;
        // A link to a file that is not there may be a synced folder that has not arrived yet: a new log
        // made there would meet the real one as a conflict. The user decides.
        struct stat st {};
        std::error_code linkError;
        const std::filesystem::path to = std::filesystem::read_symlink(path, linkError);
        if (!linkError && Io().Stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            seam_.ShowErrorBox("The database file " + path + " is a link to " + to.string() +
                               ", which does not exist; no database has been created.\nIf that is a "
                               "synced folder, wait until it has arrived; else remove the link or "
                               "name an existing file.");
            return false;
        }
        seam_.ShowErrorBox("The database file " + path + " already exists; it has not been replaced.");
        return false;
    }
    if (fd < 0) {
        Fail(errno);
    }
    CheckIo(0);
    if (!IoOk) {
        return false;
    }
    const HeaderRecord previous = Header;
    const HeaderRecord previousOnDisk = diskHeader_;
    Header = HeaderRecord::Defaults();
    const int openFd = fd_;
    const bool openReadOnly = readOnly_;
    fd_ = fd;
    readOnly_ = false;
    WriteRecord(0, Header);
    bool complete = IoOk;
    if (complete && Io().Fdatasync(fd) != 0) {
        Fail(errno);
    }
    fd_ = openFd;
    readOnly_ = openReadOnly;
    diskHeader_ = previousOnDisk;
    if (Io().Close(fd) != 0) {
        Fail(errno);
    }
    CheckIo(2);
    complete = complete && IoOk;
    // The commit point: the whole file takes the name, unless another has taken it meanwhile.
    if (complete && Io().Link(fresh.c_str(), path.c_str()) != 0) {
        const int error = errno;
        bool placed = false;
        if (error == EEXIST) {
            seam_.ShowErrorBox("The database file " + path + " already exists; it has not been replaced.");
        } else if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV) {
            // A file system without second names: under the lock nobody else makes one here.
            struct stat st {};
            if (Io().Lstat(path.c_str(), &st) == 0) {
                Fail(EEXIST);
            } else if (Io().Rename(fresh.c_str(), path.c_str()) != 0) {
                Fail(errno);
            } else {
                placed = true;
            }
        } else {
            Fail(error);
        }
        if (!placed) {
            CheckIo(0);
            Io().Unlink(fresh.c_str());
            Header = previous;
            IoOk = false;
            return false;
        }
    } else if (!complete) {
        // A file without its whole header is no database: nothing says it was created.
        Io().Unlink(fresh.c_str());
        Header = previous;
        IoOk = false;
        return false;
    }
    Io().Unlink(fresh.c_str()); // its second name; a leftover is removed by the next change
    // A disk that fails as the new name is flushed may lose it (a file system that stops on an error
    // says read-only as a remount does): no record can bring it back, so whether the log was made is not
    // known.
    if (const int error = SyncFolder(Io(), Folder().empty() ? std::string(".") : Folder()); error != 0) {
        seam_.ShowInDoubt("The database file " + path +
                          " has been created, but the disk failed before its name was known to be on it "
                          "(flushing its folder: " +
                          ErrorText(error) +
                          "): it may or may not have been made. Look with milebook-cli check before "
                          "running init again.");
        return true;
    }
    seam_.ShowInfo("New Database Created.", 0);
    return true;
}

void Database::ReadRecord(int n, RecordBytes& buffer) {
    if (fd_ < 0 || n < 0) {
        Fail(fd_ < 0 ? EBADF : EINVAL);
    }
    CheckIo(n);
    if (fd_ >= 0 && n >= 0) {
        position_ = n;
        if (n >= MaxRecordCount) {
            CheckIo(n);
            return; // behind the last record a database can hold: as behind the end
        }
        uint8_t data[RecordSize];
        const ssize_t got = Io().Pread(fd_, data, RecordSize, static_cast<off_t>(n) * RecordSize);
        if (got < 0) {
            Fail(errno);
        } else if (got == RecordSize) {
            std::memcpy(buffer.Data(), data, RecordSize);
            ++position_;
        }
        // A read at or behind the end (or of a partial last record) transfers nothing, silently.
    } else {
        Fail(fd_ < 0 ? EBADF : EINVAL);
    }
    CheckIo(n);
}

bool Database::TransferOut(int fd, const uint8_t* data, long long offset) {
    size_t done = 0;
    while (done < RecordSize) {
        const ssize_t put =
            Io().Pwrite(fd, data + done, RecordSize - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            Fail(errno);
            return false;
        }
        if (put == 0) {
            Fail(EIO);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

void Database::WriteRecord(int n, const RecordBytes& buffer) {
    if (fd_ < 0 || n < 0 || readOnly_) {
        Fail(fd_ < 0 || readOnly_ ? EBADF : EINVAL);
    }
    CheckIo(n);
    if (fd_ >= 0 && n >= 0 && !readOnly_) {
        scanCount_ = 0;
        position_ = n;
        if (TransferOut(fd_, buffer.Data(), static_cast<long long>(n) * RecordSize)) {
            if (n == 0) {
                std::memcpy(diskHeader_.Data(), buffer.Data(), RecordSize);
                unflushedHeader_ = true;
            }
            // Of record 0 the last-backup date and the two counters do not count.
            wroteChanges_ = wroteChanges_ || n > 0 || !diskHeader_.SameSettings(openedHeader_);
            ++position_;
            fileRecords_ = std::max<long long>(fileRecords_, n + 1);
            usedLimit_ = std::max<long long>(usedLimit_, n + 1);
            unflushedRecords_ = unflushedRecords_ || n > 0;
            wroteThisOpen_ = true;
        }
    } else {
        Fail(fd_ < 0 || readOnly_ ? EBADF : EINVAL);
    }
    CheckIo(n);
}

int Database::AppendRecord(const RecordBytes& buffer) {
    if (readOnly_ || fd_ < 0) {
        WriteRecord(std::max<int>(Header.RecordCount(), 1), buffer); // reported as a failed write
        return 0;
    }
    const int count = Header.RecordCount();
    if (count >= MaxRecordCount) {
        seam_.ShowErrorBox("The database is full: " + PathOf(DatabaseFileName) +
                           " holds 65535 records, the most it can hold.\nThe record has not been added.");
        return 0;
    }
    // Record 0 is the header: a damaged file shorter than one record still appends at record 1.
    const int n = std::max(count, 1);
    Header.SetRecordCount(static_cast<uint16_t>(n + 1));
    WriteRecord(n, buffer);
    if (!IoOk) {
        // Leave no partial record behind for the next append to build on.
        if (fd_ >= 0 && Io().Ftruncate(fd_, static_cast<off_t>(n) * RecordSize) == 0) {
            fileRecords_ = n;
        }
        Header.SetRecordCount(static_cast<uint16_t>(count));
        return 0;
    }
    return n;
}

int Database::LastRecordNumber() const {
    return std::max(0, Header.RecordCount() - 1);
}

void Database::SeekRecord(int n) {
    position_ = std::max(n, 0);
    scanError_ = 0;
    if (fd_ >= 0) {
        struct stat st {};
        if (Io().Fstat(fd_, &st) != 0) {
            // Nothing can be read without the size: the scan ends at once, with its error.
            scanError_ = errno != 0 ? errno : EIO;
            fileRecords_ = 0;
            return;
        }
        fileRecords_ = std::min<long long>({st.st_size / RecordSize, MaxRecordCount, usedLimit_});
    }
}

bool Database::AtEndOfFile() const {
    return fd_ < 0 || position_ >= fileRecords_;
}

bool Database::ReadNextRecord(RecordBytes& buffer) {
    if (fd_ < 0 || position_ >= fileRecords_) {
        return false;
    }
    if (position_ < scanFirst_ || position_ >= scanFirst_ + scanCount_) {
        scan_.resize(ScanRecords * RecordSize);
        const long long want = std::min(ScanRecords, fileRecords_ - position_);
        const ssize_t got = Io().Pread(fd_, scan_.data(), static_cast<size_t>(want * RecordSize),
                                       static_cast<off_t>(position_ * RecordSize));
        if (got < RecordSize) {
            scanError_ = got < 0 ? errno : EIO;
            scanCount_ = 0;
            position_ = fileRecords_; // the scan ends here
            return false;
        }
        scanFirst_ = position_;
        scanCount_ = got / RecordSize;
    }
    std::memcpy(buffer.Data(), scan_.data() + (position_ - scanFirst_) * RecordSize, RecordSize);
    ++position_;
    return true;
}

void Database::ShowHelp(const std::string& section) {
    const std::string chm = PathOf(HelpFileName);
    const bool fallback = access(chm.c_str(), F_OK) != 0 && !helpFallback_.empty();
    const std::string page = fallback ? helpFallback_ : chm;
    // The user's own help file has sections of its own. What a started viewer does with the page is not
    // seen here; with no program to start at all, Help would otherwise do nothing.
    if (!seam_.OpenDocument(page, fallback ? section : std::string())) {
        seam_.ShowErrorBox(HelpNotOpenedText(page));
    }
}
