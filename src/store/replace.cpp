/*
 * Replaces files so that a reader finds either the old content or the complete new one: the new
 * bytes go to a fresh file, are flushed, and only then take the old name. ReplacementFile does
 * this for a single file, while ReplaceDatabase stages the new database and the second name of the
 * old one in a ChangeSet and commits them together. The low-level steps take a FileIo for their
 * file calls and a FileFailure that keeps the first error, so later clean-up cannot hide the
 * cause. CrashTestPoint names many of the steps for a hook. Callers close the database through
 * CloseForMaintenance or ReadyToReplace, which also report why they refuse.
 */
#include "store/replace.h"

#include "store/changeset.h"
#include "store/datasets.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Null unless SetCrashTestHook sets it; CrashTestPoint then does nothing.
CrashTestHook stepHook = nullptr;

// A file's bytes mapped read-only and read in at once: far cheaper than faulting in a fresh buffer. Where
// the file system cannot map files, they are read into memory instead.
class Mapping {
public:
    // The constructor cannot return an error: after a failed read data() stays null and `failure`
    // is set, so the caller must test `failure` before using the bytes.
    Mapping(FileIo& io, int fd, size_t size, const std::string& path, FileFailure& failure)
        : io_(io), size_(size) {
        CrashTestPoint("read");
        void* at = io.Mmap(size, fd);
        if (at != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(at);
            mapped_ = true;
            return;
        }
        copy_.resize(size);
        constexpr size_t Chunk = static_cast<size_t>(ChunkRecords) * RecordSize;
        // Reads in chunks of ChunkRecords records; the last chunk is cut to what remains, so
        // nothing past `size` is asked for.
        for (size_t done = 0; done < size; done += Chunk) {
            if (!ReadAt(io, fd, copy_.data() + done, std::min(Chunk, size - done),
                        static_cast<long long>(done), path, failure)) {
                return;
            }
        }
        data_ = copy_.data();
    }
    ~Mapping() {
        // Only a real mapping is unmapped. In the fallback data_ points into copy_, which frees
        // itself.
        if (mapped_) {
            io_.Munmap(const_cast<uint8_t*>(data_), size_);
        }
    }
    // A copy would unmap the same pages a second time, or point into the other object's vector.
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

} // namespace

void SetCrashTestHook(CrashTestHook hook) {
    stepHook = hook;
}

void CrashTestPoint(const char* name) {
    if (stepHook != nullptr) {
        stepHook(name);
    }
}

void FileFailure::Set(const std::string& what, const std::string& path, const std::string& reason) {
    // The first failure wins. Code after a failed step may go on closing and flushing, and
    // whatever fails then is only a consequence.
    if (text_.empty()) {
        text_ = what + " " + path + ": " + reason + ".";
    }
}

void FileFailure::Set(const std::string& what, const std::string& path, int error) {
    Set(what, path, ErrorText(error));
}

void FileFailure::SetInPlace(const std::string& what, bool replacesKept) {
    // Set only when the new file already has its name but the folder flush failed; Text then words
    // the message differently.
    if (inPlace_.empty()) {
        inPlace_ = what;
        replacesKept_ = replacesKept;
    }
}

// Builds one of three messages. With nothing in place, the cause is followed by the line that
// `kept` is unchanged. With something in place, the power cut warning comes last, and the line
// about `kept` stands before it only if the new file did not replace `kept` itself, since it would
// then be untrue.
std::string FileFailure::Text(const std::string& operation, const std::string& kept) const {
    const std::string left = kept + " has been left as it was.";
    if (inPlace_.empty()) {
        return operation + " failed: " + text_ + "\n" + left;
    }
    return operation + " failed: " + text_ + "\n" + (replacesKept_ ? "" : left + "\n") + inPlace_ +
           " is in place, but it may not survive a power cut.";
}

void FileFailure::Report(Seam& seam, const std::string& operation, const std::string& kept) const {
    seam.ShowErrorBox(Text(operation, kept));
}

// Closes without reporting, for early returns. Where a close error matters, as after writing, call
// Close first.
FileHandle::~FileHandle() {
    if (fd_ >= 0) {
        io_.Close(fd_);
    }
}

void FileHandle::Close(const std::string& path, FileFailure& failure) {
    CrashTestPoint("close");
    if (fd_ >= 0 && io_.Close(fd_) != 0) {
        failure.Set("cannot close", path, errno);
    }
    // Cleared even after a failed close: the number may already belong to another file, and the
    // destructor must not close it again.
    fd_ = -1;
}

int OpenForReading(FileIo& io, const std::string& path, FileFailure& failure) {
    CrashTestPoint("open");
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. The pipe is then
    // turned down by the regular-file test in WholeRecords or CopyFrom.
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure.Set("cannot open", path, errno);
    }
    return fd;
}

int CreateFresh(FileIo& io, const std::string& path, mode_t mode, FileFailure& failure) {
    CrashTestPoint("create");
    // Whatever holds the name is removed first, because O_EXCL below fails on an existing name.
    // Finding nothing there (ENOENT) is the normal case.
    if (io.Unlink(path.c_str()) != 0 && errno != ENOENT) {
        failure.Set("cannot replace", path, errno);
        return -1;
    }
    // Created readable by the owner alone; the wider permissions come with Fchmod, which unlike
    // the mode given to open is not reduced by the umask.
    const int fd = io.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure.Set("cannot create", path, errno);
        return -1;
    }
    // A file system without permissions (EPERM, EOPNOTSUPP) keeps its own; any other failure counts.
    if (io.Fchmod(fd, mode & 0666) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
        failure.Set("cannot set the permissions of", path, errno);
        io.Close(fd);
        io.Unlink(path.c_str());
        return -1;
    }
    return fd;
}

// Gives the number of complete records and drops a partial one at the end: 1000 bytes are 1000 /
// 256 = 3 records. A failure also returns 0, so only `failure` tells it from an empty file. `mode`
// is written on success only.
long long WholeRecords(FileIo& io, int fd, mode_t& mode, const std::string& path, FileFailure& failure) {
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
            FileFailure& failure) {
    CrashTestPoint("read");
    // One read may return less than was asked, so the loop goes on from `done` until the whole
    // size is there.
    size_t done = 0;
    while (done < size) {
        const ssize_t got = io.Pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            failure.Set("cannot read", path, errno);
            return false;
        }
        // Zero bytes means end of file: the file is shorter than its size said, perhaps cut by
        // another program meanwhile. Without this test the loop would never end.
        if (got == 0) {
            failure.Set("cannot read", path, "the file ended early");
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteOut(FileIo& io, int fd, const uint8_t* data, size_t size, const std::string& path,
              FileFailure& failure) {
    CrashTestPoint("write");
    size_t done = 0;
    while (done < size) {
        const ssize_t put = io.Write(fd, data + done, size - done);
        if (put <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for it.
            failure.Set("cannot write", path, put < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool Flush(FileIo& io, int fd, const std::string& path, FileFailure& failure) {
    CrashTestPoint("flush");
    if (io.Fsync(fd) != 0) {
        failure.Set("cannot flush", path, errno);
        return false;
    }
    return true;
}

// Returns 0 or an errno value, and reports nothing itself.
int SyncFolder(FileIo& io, const std::string& folder) {
    const int fd = io.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // EINVAL is how a file system says it cannot flush a folder; that counts as success, or each
    // change there would end in a warning. The value is kept before Close can alter errno.
    int error = io.Fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    if (io.Close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

// `inPlace` names the file that already has its final name. When it is empty, the failure is
// reported as a plain one.
bool FlushFolderAt(FileIo& io, const std::string& folder, FileFailure& failure, const std::string& inPlace,
                   bool replacesKept) {
    CrashTestPoint("flush folder");
    const int error = SyncFolder(io, folder);
    if (error == 0) {
        return true;
    }
    failure.Set("cannot flush the folder", folder, error);
    if (!inPlace.empty()) {
        failure.SetInPlace(inPlace, replacesKept);
    }
    return false;
}

bool FlushFolder(const Database& db, FileFailure& failure, const std::string& inPlace) {
    // An empty folder name means the current folder, which open needs spelled as a point.
    return FlushFolderAt(db.Io(), db.Folder().empty() ? std::string(".") : db.Folder(), failure, inPlace);
}

long long CopyRecords(FileIo& io, const std::string& from, const std::string& to, FileFailure& failure) {
    FileHandle in(io, OpenForReading(io, from, failure));
    if (!in.Valid()) {
        return -1;
    }
    const long long records = CopyFrom(io, in.Get(), from, to, failure);
    // The source is closed before the result is judged, so that an error on this close also
    // discards the copy.
    in.Close(from, failure);
    if (failure.Failed()) {
        io.Unlink(to.c_str());
        return -1;
    }
    return records;
}

// Copies from an open descriptor into a fresh file. With `asIs` every byte is taken and the byte
// count returned; otherwise only complete records, at most MaxRecordCount, and their number is
// returned. A source of 1000 bytes gives 1000 in the first case, and 768 bytes and the result 3 in
// the second. Returns -1 on failure.
long long CopyFrom(FileIo& io, int in, const std::string& from, const std::string& to, FileFailure& failure,
                   bool asIs) {
    mode_t mode = 0644;
    struct stat st {};
    if (io.Fstat(in, &st) != 0) {
        failure.Set("cannot read", from, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        failure.Set("cannot read", from, "not a regular file");
        return -1;
    }
    mode = st.st_mode;
    const long long bytes = asIs ? static_cast<long long>(st.st_size)
                                 : std::min<long long>(st.st_size / RecordSize, MaxRecordCount) * RecordSize;
    FileHandle out(io, CreateFresh(io, to, mode, failure));
    if (!out.Valid()) {
        return -1;
    }
    constexpr long long ChunkBytes = ChunkRecords * RecordSize;
    std::vector<uint8_t> buffer(static_cast<size_t>(ChunkBytes));
    // A failed read or write sets `failure`, which ends the loop; the steps after it then skip the
    // flush, close the copy and remove it.
    for (long long first = 0; first < bytes && !failure.Failed(); first += ChunkBytes) {
        const size_t size = static_cast<size_t>(std::min(ChunkBytes, bytes - first));
        if (ReadAt(io, in, buffer.data(), size, first, from, failure)) {
            WriteOut(io, out.Get(), buffer.data(), size, to, failure);
        }
    }
    if (!failure.Failed()) {
        Flush(io, out.Get(), to, failure);
    }
    // Closed by hand, not by the destructor, because some file systems report a failed write only
    // at close.
    out.Close(to, failure);
    if (failure.Failed()) {
        io.Unlink(to.c_str());
        return -1;
    }
    return asIs ? bytes : bytes / RecordSize;
}

namespace {

// "log.csv" gives ".", "/log.csv" gives "/" and "/a/log.csv" gives "/a".
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// A fresh file of an earlier run that a failing disk kept from removing ("." base "." pid "-" serial):
// removed once no process of that number is running, so that a rerun leaves what a first run leaves.
void RemoveStaleFresh(FileIo& io, const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix)) {
            continue;
        }
        const std::string tail = name.substr(prefix.size());
        // The tail must be digits, one dash, digits. With the prefix ".log.csv.", the name
        // ".log.csv.1234-2" leaves "1234-2", where dash is 4. At most nine digits are taken before
        // the dash, so the number fits pid_t and stol cannot throw.
        const size_t dash = tail.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == tail.size() ||
            tail.find_first_not_of("0123456789-") != std::string::npos ||
            tail.find('-', dash + 1) != std::string::npos || dash > 9) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(tail.substr(0, dash)));
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it
        // does not; EPERM means it runs under another user, so its file stays.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat st {};
        // Lstat does not follow links, so a link or folder that happens to bear such a name is
        // left alone.
        if (io.Lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            io.Unlink(path.c_str());
        }
    }
    ::closedir(dir);
}

ReplacementFile::~ReplacementFile() {
    Abandon();
}

// Opens a fresh file beside the target and returns 0 or an errno value. The target is untouched
// until Commit. It must be in the same folder because a rename cannot cross file systems. An
// unfinished earlier file of this object is dropped first.
int ReplacementFile::Create(const std::string& target) {
    Abandon();
    final_ = target;
    struct stat st {};
    // Through a link the file it names is replaced, and the link stays.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) {
            return errno;
        }
        final_ = resolved;
        std::free(resolved);
    }
    mode_t mode = 0;
    if (::stat(final_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. A new file gets the
        // usual permissions: a mask of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A fresh name that nobody can have planted a link at: created exclusively, never followed.
    std::string base = final_.substr(final_.rfind('/') == std::string::npos ? 0 : final_.rfind('/') + 1);
    // Leaves room for the points, process number and serial within the usual 255-byte limit on
    // names. The cut comes before RemoveStaleFresh, so the prefix it looks for matches the names
    // made below.
    if (base.size() > 200) {
        base.resize(200);
    }
    RemoveStaleFresh(io_, FolderOfPath(final_), "." + base + ".");
    // Shared by all objects of the process, so two replacements of the same target get different
    // names.
    static unsigned serial = 0;
    for (int attempt = 0;; ++attempt) {
        fresh_ = FolderOfPath(final_) + "/." + base + "." + std::to_string(::getpid()) + "-" +
                 std::to_string(++serial);
        fd_ = io_.Open(fresh_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            break;
        }
        // Only a name already taken is worth another try, up to 100 in all. On giving up, fresh_
        // must be cleared: it may name a file that this object did not create, and Abandon would
        // delete it.
        if (errno != EEXIST || attempt == 99) {
            const int error = errno;
            fresh_.clear();
            return error;
        }
    }
    placed_ = false;
    if (io_.Fchmod(fd_, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
        // Saved first, since the calls in Abandon can change errno.
        const int error = errno;
        Abandon();
        return error;
    }
    return 0;
}

int ReplacementFile::Write(std::string_view bytes) {
    // No file is open before Create succeeds or after Commit or Abandon.
    if (fd_ < 0) {
        return EBADF;
    }
    while (!bytes.empty()) {
        const ssize_t put = io_.Write(fd_, bytes.data(), bytes.size());
        if (put <= 0) {
            return put < 0 && errno != 0 ? errno : EIO;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
}

// The order matters: the data is flushed before the rename, or a power cut could leave the final
// name on a file with missing content. An error before or at the rename removes the fresh file and
// leaves the target alone. An error from the folder flush comes after it, when the new file is
// already in place and placed_ is true.
int ReplacementFile::Commit() {
    if (fd_ < 0) {
        return EBADF;
    }
    int error = io_.Fdatasync(fd_) != 0 ? errno : 0;
    if (io_.Close(fd_) != 0 && error == 0) {
        error = errno;
    }
    fd_ = -1;
    if (error == 0 && io_.Rename(fresh_.c_str(), final_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        io_.Unlink(fresh_.c_str());
        fresh_.clear();
        return error;
    }
    fresh_.clear();
    placed_ = true;
    // The new name lives in the folder: only its flush makes the rename survive a power cut.
    return SyncFolder(io_, FolderOfPath(final_));
}

// Does nothing after Commit or a second time, because both members are cleared when their file is
// dealt with.
void ReplacementFile::Abandon() {
    if (fd_ >= 0) {
        io_.Close(fd_);
        fd_ = -1;
    }
    if (!fresh_.empty()) {
        io_.Unlink(fresh_.c_str());
        fresh_.clear();
    }
}

// False does not always mean that nothing changed. A failed rename deletes `from` and leaves `to`
// alone, but a failed folder flush leaves the new file in place, which the failure text then says.
bool Replace(const Database& db, const std::string& from, const std::string& to, FileFailure& failure) {
    CrashTestPoint("rename");
    if (db.Io().Rename(from.c_str(), to.c_str()) != 0) {
        failure.Set("cannot rename " + from + " to", to, errno);
        db.Io().Unlink(from.c_str());
        return false;
    }
    return FlushFolder(db, failure, to.substr(to.find_last_of('/') + 1));
}

std::string PassingName(const std::string& target) {
    return target + PassingSuffix;
}
void NoteSeparatedNames(Database& db) {
    // Once a run: the user learns it before the first change, and is not told again at every one.
    struct stat st {};
    // A failed Stat leaves the flag unset, so the next change looks again.
    if (db.SeparatedNamesTold || db.Io().Stat(db.PathOf(DatabaseFileName).c_str(), &st) != 0 ||
        st.st_nlink < 2) {
        return;
    }
    db.SeparatedNamesTold = true;
    db.Ui().ShowNotice("The database file " + db.PathOf(DatabaseFileName) + " has " +
                       std::to_string(st.st_nlink) +
                       " names (hard links). A change that replaces it gives the new file this name "
                       "only: the other names keep the file as it was. Use a symbolic link to have the "
                       "log in two places.");
}

// Always returns false, so that a caller can show the message and refuse in one statement.
bool LogChangedSinceRead(Database& db, const std::string& what) {
    db.Ui().ShowErrorBox(what + " failed: " + db.PathOf(DatabaseFileName) + " changed after it was read.\n" +
                         DatabaseFileName + " has been left as it was.");
    return false;
}

// `planned` is the last record number the change was worked out for. If the log now ends
// elsewhere, the plan's record numbers may no longer fit, and the database stays open and
// unchanged.
bool ReadyToReplace(Database& db, long long planned, const std::string& what) {
    if (db.LastRecordNumber() != planned) {
        return LogChangedSinceRead(db, what);
    }
    return CloseForMaintenance(db);
}

bool CloseForMaintenance(Database& db, bool replacesLog) {
    if (!db.IsOpen()) {
        db.Ui().ShowErrorBox("The database file " + db.PathOf(DatabaseFileName) +
                             " is not open; nothing has been changed.");
        return false;
    }
    if (replacesLog) {
        // Told while the database is still open, before anything is changed.
        NoteSeparatedNames(db);
    }
    db.CloseDatabase();
    // A close that failed is undone by opening again, so the program goes on with its database and
    // the change is refused. After true the database is closed, and nothing here reopens it.
    if (!db.IoOk) {
        db.OpenDatabase();
        return false;
    }
    return true;
}
// Prepares the whole change in `set` without committing it. False leaves the staged files to the
// caller, who must abandon the set. `keepFailed` may be null; it is set to true only when the
// second name for the old file could not be staged.
bool StageReplacement(Database& db, ChangeSet& set, const char* operation,
                      const std::function<bool(const OldDatabase& old, const PutRecords& put)>& build,
                      FileFailure& failure, bool* keepFailed, const AlsoStage& alsoStage) {
    const std::string database = db.PathOf(DatabaseFileName);
    const std::string saved = db.PathOf(SavedFileName);
    FileIo& io = db.Io();

    // A build that refused has said why itself; `failure` then stays empty.
    auto giveUp = [] { return false; };

    // The old file is mapped whole; `build` reads it as it likes and writes the new file in order.
    FileHandle in(io, OpenForReading(io, database, failure));
    if (!in.Valid()) {
        return giveUp();
    }
    mode_t mode = 0644;
    const long long records =
        std::min<long long>(WholeRecords(io, in.Get(), mode, database, failure), MaxRecordCount);
    if (!failure.Failed() && records < 1) {
        std::string what = std::string("cannot ") + operation;
        // "cannot " has seven characters, so index 7 is the first letter of the operation:
        // "Import" becomes "cannot import".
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
    // Staged only after the old file proved readable and not empty; it is given the old file's
    // mode, which WholeRecords filled in.
    const int out = set.Stage(database, failure, mode);
    if (out < 0) {
        return giveUp();
    }
    const std::string fresh = "the new " + std::string(DatabaseFileName);
    constexpr size_t ChunkBytes = static_cast<size_t>(ChunkRecords) * RecordSize;
    std::vector<uint8_t> buffer;
    buffer.reserve(ChunkBytes);
    // Gathers records of any count into full chunks, so that a build may put them one at a time
    // without a write for each. Were a chunk 4 records, two puts of 3 would write 4 and keep 2 in
    // the buffer.
    const PutRecords put = [&](const uint8_t* data, long long count) {
        const uint8_t* end = data + static_cast<size_t>(count) * RecordSize;
        // The test of `failure` is needed to end the loop: after a failed write the buffer stays
        // full, `take` would be 0 and `data` would not advance.
        while (data < end && !failure.Failed()) {
            const size_t take = std::min(ChunkBytes - buffer.size(), static_cast<size_t>(end - data));
            buffer.insert(buffer.end(), data, data + take);
            data += take;
            if (buffer.size() == ChunkBytes &&
                WriteOut(io, out, buffer.data(), buffer.size(), fresh, failure)) {
                buffer.clear();
            }
        }
        return !failure.Failed();
    };
    // The test reads record n in the mapping at n * 256, so record 3 starts at byte 768.
    const long long used = UsedRecords(records, [&old](long long n) {
        return IsAllZero(old.data() + static_cast<size_t>(n) * RecordSize, RecordSize);
    });
    if (!build({old.data(), used}, put) || failure.Failed()) {
        return giveUp();
    }
    // The last, partly filled chunk, which `put` never writes itself.
    if (!buffer.empty()) {
        WriteOut(io, out, buffer.data(), buffer.size(), fresh, failure);
    }
    // Runs while the old file is still open, because it is handed that descriptor.
    if (!failure.Failed() && alsoStage && !alsoStage(set, in.Get(), failure)) {
        return giveUp();
    }
    // The mapping outlives the descriptor, so `old` stays readable until the function returns.
    in.Close(database, failure);
    if (failure.Failed()) {
        return giveUp();
    }
    // The old file keeps its second name Milebook.Sav, in the same change: Milebook.dbf never goes
    // missing, and Milebook.Sav is only replaced by a change that is made.
    if (!set.StageLink(database, saved, failure)) {
        if (keepFailed != nullptr) {
            *keepFailed = true;
        }
        return false;
    }
    return true;
}

// Stages and commits in one go. Until Commit reports the change as made, a failure abandons the
// set and the old database stays. `change` is assigned only once Commit has run.
ReplaceEnd ReplaceDatabase(Database& db, const char* operation,
                           const std::function<bool(const OldDatabase& old, const PutRecords& put)>& build,
                           ChangeEnd& change, const AlsoStage& alsoStage) {
    FileFailure failure;
    ChangeSet set(db.Io(), db.Folder());
    auto giveUp = [&]() {
        set.Abandon();
        failure.Report(db.Ui(), operation, DatabaseFileName);
        return ReplaceEnd::Failed;
    };
    bool keepFailed = false;
    if (!StageReplacement(db, set, operation, build, failure, &keepFailed, alsoStage)) {
        giveUp();
        // The result of giveUp is dropped here, so that the caller can tell a failed second name
        // from other failures.
        return keepFailed ? ReplaceEnd::KeepFailed : ReplaceEnd::Failed;
    }
    change = set.Commit(failure);
    if (!change.Made()) {
        return giveUp();
    }
    db.NoteChanges(); // so that the end of the run keeps a dated copy
    // A warning still means that the change was made. It is not shown here; the caller finds it in
    // `change`.
    return change.kind == ChangeEnd::Kind::DoneWithWarning ? ReplaceEnd::DoneWithWarning : ReplaceEnd::Done;
}
