#include "store/changeset.h"

#include "store/datasets.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* IntentHeading = "Milebook change 1\n";

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathIn(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The intent record names the files of the data folder relative to it (the folder may be named another
// way by the next process), every other file by its full path.
std::string Stored(const std::string& folder, const std::string& path) {
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    if (path.starts_with("/") && (prefix.empty() || !path.starts_with(prefix))) {
        return "a" + path;
    }
    if (!prefix.empty() && path.starts_with(prefix)) {
        return "d" + path.substr(prefix.size());
    }
    return "d" + path;
}

std::string Unstored(const std::string& folder, const std::string& stored) {
    return stored.front() == 'a' ? stored.substr(1) : PathIn(folder, stored.substr(1));
}

void Put(std::string& out, const std::string& field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += ' ';
}

// Reads one "<length>:<bytes> " field at `at`; false when the record does not hold one there.
bool Take(const std::string& in, size_t& at, std::string& field) {
    const size_t colon = in.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 9) {
        return false;
    }
    size_t length = 0;
    for (size_t i = at; i < colon; ++i) {
        if (in[i] < '0' || in[i] > '9') {
            return false;
        }
        length = length * 10 + static_cast<size_t>(in[i] - '0');
    }
    if (colon + 1 + length + 1 > in.size() || in[colon + 1 + length] != ' ') {
        return false;
    }
    field = in.substr(colon + 1, length);
    at = colon + 1 + length + 1;
    return true;
}

std::string Encode(const std::string& folder, const std::vector<ChangeSet::Step>& steps) {
    std::string body = IntentHeading;
    for (const ChangeSet::Step& step : steps) {
        body += step.kind;
        body += ' ';
        if (step.kind == 'R') {
            Put(body, Stored(folder, step.from));
        }
        Put(body, Stored(folder, step.to));
        if (step.kind == 'H') {
            Put(body, step.bytes);
        }
        if (step.kind == 'P') {
            Put(body, std::to_string(step.offset));
            Put(body, step.bytes);
        }
        body += '\n';
    }
    char end[64];
    std::snprintf(end, sizeof end, "E %zu %016llx\n", body.size(),
                  static_cast<unsigned long long>(Fnv1a(body)));
    return body + end;
}

// The steps of a whole record; false when it is torn or not one of ours.
bool Decode(const std::string& folder, const std::string& record, std::vector<ChangeSet::Step>& steps) {
    const size_t endLine = record.rfind("E ", record.size() < 2 ? 0 : record.size() - 2);
    if (!record.starts_with(IntentHeading) || !record.ends_with("\n") || endLine == std::string::npos ||
        (endLine > 0 && record[endLine - 1] != '\n')) {
        return false;
    }
    const std::string body = record.substr(0, endLine);
    char expected[64];
    std::snprintf(expected, sizeof expected, "E %zu %016llx\n", body.size(),
                  static_cast<unsigned long long>(Fnv1a(body)));
    if (record.substr(endLine) != expected) {
        return false;
    }
    size_t at = std::string_view(IntentHeading).size();
    while (at < body.size()) {
        ChangeSet::Step step;
        step.kind = body[at];
        if (at + 2 > body.size() || body[at + 1] != ' ' ||
            (step.kind != 'R' && step.kind != 'D' && step.kind != 'P' && step.kind != 'H')) {
            return false;
        }
        at += 2;
        std::string field;
        if (step.kind == 'R') {
            if (!Take(body, at, field) || field.empty()) {
                return false;
            }
            step.from = Unstored(folder, field);
        }
        if (!Take(body, at, field) || field.empty()) {
            return false;
        }
        step.to = Unstored(folder, field);
        if (step.kind == 'H' && (!Take(body, at, step.bytes) || step.bytes.size() != 16)) {
            return false;
        }
        if (step.kind == 'P') {
            if (!Take(body, at, field) || field.empty() || field.size() > 18 ||
                field.find_first_not_of("0123456789") != std::string::npos) {
                return false;
            }
            step.offset = std::stoll(field);
            if (!Take(body, at, step.bytes)) {
                return false;
            }
        }
        if (at >= body.size() || body[at] != '\n') {
            return false;
        }
        ++at;
        steps.push_back(std::move(step));
    }
    return true;
}

bool WriteAll(FileIo& io, int fd, const char* data, size_t size, long long offset, bool positioned) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = positioned ? io.Pwrite(fd, data + done, size - done,
                                                   static_cast<off_t>(offset + static_cast<long long>(done)))
                                       : io.Write(fd, data + done, size - done);
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// The steps after the commit point, in order: the renames, the removals, the writes in place, then one
// flush of every folder touched. Each step that fails is left (the first failure in `remains`); a rename
// whose staged file is gone was done before.
bool CarryOut(FileIo& io, const std::vector<ChangeSet::Step>& steps, std::string& remains) {
    std::vector<std::string> folders;
    auto touched = [&folders](const std::string& path) {
        const std::string folder = FolderOf(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    };
    auto note = [&remains](const std::string& what, const std::string& path, int error) {
        if (remains.empty()) {
            remains = what + " " + path + ": " + ErrorText(error) + ".";
        }
    };
    bool complete = true;
    for (const ChangeSet::Step& step : steps) {
        if (step.kind != 'R') {
            continue;
        }
        CrashTestPoint("rename");
        if (io.Rename(step.from.c_str(), step.to.c_str()) != 0) {
            const int error = errno;
            struct stat st {};
            if (error == ENOENT && io.Lstat(step.from.c_str(), &st) != 0 && errno == ENOENT) {
                continue; // renamed before
            }
            note("cannot rename " + step.from + " to", step.to, error);
            complete = false;
        }
        touched(step.to);
    }
    for (const ChangeSet::Step& step : steps) {
        if (step.kind != 'D') {
            continue;
        }
        CrashTestPoint("delete");
        // A file that stays is no harm (the next pruning removes it): only a disk that takes no change
        // now keeps the step for the next open.
        if (io.Unlink(step.to.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            note("cannot remove", step.to, error);
            complete = complete && error != EROFS && error != EIO;
        }
        touched(step.to);
    }
    for (const ChangeSet::Step& step : steps) {
        if (step.kind != 'P') {
            continue;
        }
        CrashTestPoint("write");
        const int fd = io.Open(step.to.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                note("cannot open", step.to, errno);
                complete = false;
            }
            continue;
        }
        int error = 0;
        if (!WriteAll(io, fd, step.bytes.data(), step.bytes.size(), step.offset, true) ||
            io.Fdatasync(fd) != 0) {
            error = errno;
        }
        if (io.Close(fd) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            note("cannot write", step.to, error);
            complete = false;
        }
    }
    for (const std::string& folder : folders) {
        CrashTestPoint("flush folder");
        if (const int error = SyncFolder(io, folder); error != 0) {
            note("cannot flush the folder", folder, error);
            complete = false;
        }
    }
    return complete;
}

// Removes the intent record once its change is complete, and makes that last.
bool RemoveIntent(FileIo& io, const std::string& folder, std::string& remains) {
    const std::string intent = PathIn(folder, IntentFileName);
    CrashTestPoint("delete");
    if (io.Unlink(intent.c_str()) != 0 && errno != ENOENT) {
        remains = "cannot remove " + intent + ": " + ErrorText(errno) + ".";
        return false;
    }
    // Not flushed: should the removal not last, the next open finds every step done already and only
    // removes the record again, and the next change's own flush of the folder makes it last anyway.
    return true;
}

unsigned freshSerial = 0;

constexpr const char* AclName = "system.posix_acl_access";

// No ACL here, or none on this file system.
bool AclNotKept(int error) {
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EINVAL;
}

// The ACL of `path` in its stored form ("" when it has none beyond its permission bits).
// `fd`: the file open, else -1 and `path` names it.
bool ReadAcl(FileIo& io, int fd, const std::string& path, std::string& acl, FileFailure& failure) {
    char buffer[8192];
    const ssize_t got = fd >= 0 ? io.Fgetxattr(fd, AclName, buffer, sizeof buffer)
                                : io.Getxattr(path.c_str(), AclName, buffer, sizeof buffer);
    if (got < 0) {
        if (AclNotKept(errno)) {
            return true;
        }
        failure.Set("cannot read the access list of", path, errno);
        return false;
    }
    acl.assign(buffer, static_cast<size_t>(got));
    return true;
}

bool SameFile(FileIo& io, const std::string& path, const struct stat& other) {
    struct stat st {};
    return io.Stat(path.c_str(), &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

bool SameFile(FileIo& io, const std::string& a, const std::string& b) {
    struct stat sb {};
    return io.Stat(b.c_str(), &sb) == 0 && SameFile(io, a, sb);
}

// The hash of a whole file as Encode writes it: "-" when there is no such file, "" when it cannot be
// read.
std::string Fnv1aOfFile(FileIo& io, const std::string& path) {
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? "-" : "";
    }
    std::string bytes;
    char buffer[4096];
    bool whole = true;
    for (off_t at = 0; bytes.size() < (1u << 24);) {
        const ssize_t got = io.Pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    io.Close(fd); // only read
    if (!whole) {
        return {};
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
    return hash;
}

// The steps with every path made absolute: a record kept in another folder names the files of the
// change's own folder from there.
std::vector<ChangeSet::Step> Absolute(std::vector<ChangeSet::Step> steps) {
    auto absolute = [](std::string& path) {
        if (!path.empty() && !path.starts_with("/")) {
            std::error_code error;
            path = std::filesystem::absolute(path, error).lexically_normal().string();
        }
    };
    for (ChangeSet::Step& step : steps) {
        absolute(step.from);
        absolute(step.to);
    }
    return steps;
}

} // namespace

std::string UnfinishedText(const std::string& done, const ChangeEnd& end) {
    if (end.kind != ChangeEnd::Kind::DoneWithWarning) {
        return {};
    }
    if (end.inDoubt) {
        std::string why = end.doubt;
        if (why.ends_with(".")) {
            why.pop_back();
        }
        return "The disk failed as the change was committed (" + why +
               "): the change may or may not have been made. If it was (" + done +
               "), the next Milebook to open the folder (or read the vehicle list) finishes it; look "
               "before running the command again.";
    }
    if (!end.pending) {
        return done + ", but " + end.remains; // a copy left for the next pruning
    }
    return done + ", but it is not finished yet: " + end.remains +
           "\nIt will be finished when the data folder is next opened.";
}

void ReportUnfinished(Seam& seam, const std::string& done, const ChangeEnd& end) {
    const std::string text = UnfinishedText(done, end);
    if (text.empty()) {
        return;
    }
    if (end.inDoubt) {
        seam.ShowInDoubt(text);
    } else {
        seam.ShowNotice(text);
    }
}

int ChangeSet::LastStaged() const {
    return staged_.empty() ? -1 : staged_.back().fd;
}

ChangeSet::ChangeSet(FileIo& io, std::string dataFolder) : io_(io), folder_(std::move(dataFolder)) {}

ChangeSet::~ChangeSet() {
    Abandon();
}

std::string ChangeSet::Resolve(const std::string& target, int& error) {
    struct stat st {};
    if (io_.Lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return target;
        }
        error = errno;
        return {};
    }
    if (!S_ISLNK(st.st_mode)) {
        return target;
    }
    // Through a link the file it names is replaced, beside itself, and the link stays.
    char resolved[PATH_MAX];
    if (io_.Realpath(target.c_str(), resolved) == nullptr) {
        error = errno;
        return {};
    }
    return resolved;
}

int ChangeSet::CreateFresh(const std::string& final, std::string& fresh, int& error) {
    std::string base = BaseOf(final);
    if (base.size() > 180) {
        base.resize(180);
    }
    const std::string folder = final.find('/') == std::string::npos ? std::string() : FolderOf(final);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fresh = PathIn(folder, "." + base + ".staged-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(++freshSerial));
        CrashTestPoint("create");
        const int fd = io_.Open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            error = fd >= 0 ? 0 : errno;
            return fd;
        }
    }
    error = EEXIST;
    return -1;
}

int ChangeSet::Stage(const std::string& target, FileFailure& failure, mode_t newMode) {
    return StageFile(target, failure, newMode, nullptr);
}

int ChangeSet::StageFile(const std::string& target, FileFailure& failure, mode_t newMode, const Origin* of) {
    int error = 0;
    std::string final = Resolve(target, error);
    if (final.empty()) {
        failure.Set("cannot look at", target, error);
        return -1;
    }
    // A link that leads to a file this change replaces already (Milebook.Sav linked to the synced log)
    // is replaced itself: followed, the old file's copy would take the new file's place.
    if (final != target && (std::any_of(staged_.begin(), staged_.end(),
                                        [&final](const Staged& s) { return s.final == final; }) ||
                            (of != nullptr && SameFile(io_, final, of->st)))) {
        final = target;
    }
    struct stat st {};
    bool replaces = io_.Stat(final.c_str(), &st) == 0;
    if (!replaces && errno != ENOENT) {
        failure.Set("cannot look at", final, errno);
        return -1;
    }
    if (replaces && S_ISDIR(st.st_mode)) {
        failure.Set("cannot replace", final, "it is a folder");
        return -1;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // What is new is private unless asked otherwise; the umask may make it more so, never less.
    mode_t mode = replaces ? st.st_mode & 07777 : (newMode != 0 ? newMode : 0600) & 0777 & ~mask;
    bool groupGiven = true;
    gid_t group = replaces ? st.st_gid : static_cast<gid_t>(-1);
    std::string acl;
    if (of != nullptr) {
        // A copy is never more readable than the log it copies: at most its mode, its group, its ACL.
        if (!replaces && of->st.st_gid != ::getegid()) {
            mode |= of->st.st_mode & 070 & ~mask; // a log shared with a group keeps its copies shared
        }
        mode &= of->st.st_mode & 0777;
        group = of->st.st_gid;
        if (!ReadAcl(io_, of->fd, of->name, acl, failure)) {
            return -1;
        }
    } else if (replaces && !ReadAcl(io_, -1, final, acl, failure)) {
        return -1;
    }
    std::string fresh;
    const int fd = CreateFresh(final, fresh, error);
    if (fd < 0) {
        failure.Set("cannot create", fresh, error);
        return -1;
    }
    staged_.push_back({fresh, final, fd});
    // The owner (only root may give one) and group of the file replaced, where this user may give it (a
    // member of that group). A group that cannot be given gets no permissions: they were meant for
    // another group.
    if (group != static_cast<gid_t>(-1)) {
        const uid_t owner = replaces && ::geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1);
        if (io_.Fchown(fd, owner, group) != 0) {
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EINVAL) {
                failure.Set("cannot set the group of", fresh, errno);
                return -1;
            }
            groupGiven = false;
        }
    }
    if (!groupGiven) {
        mode &= ~static_cast<mode_t>(070);
    }
    // The ACL first: setting it sets the permission bits, which the mode then narrows to what it was.
    if (!acl.empty() && groupGiven && io_.Fsetxattr(fd, AclName, acl.data(), acl.size(), 0) != 0 &&
        !AclNotKept(errno)) {
        failure.Set("cannot set the access list of", fresh, errno);
        return -1;
    }
    // A file system without permissions (EPERM, EOPNOTSUPP) keeps its own; any other failure counts.
    if (io_.Fchmod(fd, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
        failure.Set("cannot set the permissions of", fresh, errno);
        return -1;
    }
    return fd;
}

long long ChangeSet::StageCopy(int in, const std::string& from, const std::string& target,
                               FileFailure& failure, bool asIs, mode_t newMode) {
    struct stat st {};
    if (io_.Fstat(in, &st) != 0) {
        failure.Set("cannot read", from, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        failure.Set("cannot read", from, "not a regular file");
        return -1;
    }
    const long long bytes = asIs ? static_cast<long long>(st.st_size)
                                 : std::min<long long>(st.st_size / RecordSize, MaxRecordCount) * RecordSize;
    // The log itself keeps what it had; any other file made from it is a copy of it.
    const bool copy = BaseOf(target) != DatabaseFileName;
    const Origin origin{in, from, st};
    const int out = StageFile(target, failure, newMode, copy ? &origin : nullptr);
    if (out < 0) {
        return -1;
    }
    constexpr long long ChunkBytes = ChunkRecords * RecordSize;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(ChunkBytes, std::max(bytes, 1LL))));
    for (long long first = 0; first < bytes; first += ChunkBytes) {
        const size_t size = static_cast<size_t>(std::min(ChunkBytes, bytes - first));
        if (!ReadAt(io_, in, buffer.data(), size, first, from, failure) ||
            !WriteOut(io_, out, buffer.data(), size, staged_.back().fresh, failure)) {
            return -1;
        }
    }
    return asIs ? bytes : bytes / RecordSize;
}

bool ChangeSet::StageLink(const std::string& linked, const std::string& linkTarget, FileFailure& failure) {
    // A second name of the file itself, not of a link to it (which would then name the new file); and a
    // link at the target stays a link, as for a staged file.
    int resolveError = 0;
    const std::string from = Resolve(linked, resolveError);
    std::string target = from.empty() ? std::string() : Resolve(linkTarget, resolveError);
    if (from.empty() || target.empty()) {
        failure.Set("cannot look at", from.empty() ? linked : linkTarget, resolveError);
        return false;
    }
    // A link at the target that leads to the file itself (or to one this change replaces) is replaced
    // itself: followed, the second name would be the new file's.
    if (target != linkTarget && (target == from || SameFile(io_, target, from) ||
                                 std::any_of(staged_.begin(), staged_.end(),
                                             [&target](const Staged& s) { return s.final == target; }))) {
        target = linkTarget;
    }
    const std::string folder = target.find('/') == std::string::npos ? std::string() : FolderOf(target);
    std::string fresh;
    for (int attempt = 0;; ++attempt) {
        fresh = PathIn(folder, "." + BaseOf(target) + ".staged-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(++freshSerial));
        CrashTestPoint("link");
        if (io_.Link(from.c_str(), fresh.c_str()) == 0) {
            staged_.push_back({fresh, target, -1});
            // A folder in the way would stop the rename after the commit point: refused before it.
            struct stat st {};
            if (io_.Lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                failure.Set("cannot replace", target, "it is a folder");
                return false;
            }
            return true;
        }
        const int error = errno;
        if (error == EEXIST && attempt < 99) {
            continue;
        }
        if (error != EPERM && error != EXDEV && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS &&
            error != EMLINK) {
            failure.Set("cannot keep " + from + " as", target, error);
            return false;
        }
        break;
    }
    // No second names here: a copy.
    FileHandle in(io_, OpenForReading(io_, from, failure));
    if (!in.Valid()) {
        return false;
    }
    const bool copied = StageCopy(in.Get(), from, target, failure) >= 0;
    in.Close(from, failure);
    return copied && !failure.Failed();
}

bool ChangeSet::MakeFolder(const std::string& folder, FileFailure& failure) {
    CrashTestPoint("mkdir");
    if (io_.Mkdir(folder.c_str(), 0700) == 0) {
        madeFolders_.push_back(folder);
        return true;
    }
    if (errno != EEXIST) {
        failure.Set("cannot create", folder, errno);
        return false;
    }
    return true;
}

void ChangeSet::AlsoRecordIn(const std::string& folder) {
    if (folder != folder_ &&
        std::find(recordFolders_.begin(), recordFolders_.end(), folder) == recordFolders_.end()) {
        recordFolders_.push_back(folder);
    }
}

void ChangeSet::Remove(const std::string& path) {
    later_.push_back({'D', {}, path, 0, {}});
}

void ChangeSet::Patch(const std::string& path, long long offset, std::string bytes) {
    later_.push_back({'P', {}, path, offset, std::move(bytes)});
}

void ChangeSet::Abandon() {
    for (Staged& s : staged_) {
        if (s.fd >= 0) {
            io_.Close(s.fd);
        }
        CrashTestPoint("delete");
        io_.Unlink(s.fresh.c_str());
    }
    staged_.clear();
    for (const std::string& record : placedRecords_) {
        CrashTestPoint("delete");
        io_.Unlink(record.c_str());
    }
    placedRecords_.clear();
    recordFolders_.clear();
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
        // A folder made by this change may hold the lock a writer took on it meanwhile: it holds nothing.
        io_.Unlink((*it + "/" + LockFileName).c_str());
        io_.Rmdir(it->c_str());
    }
    madeFolders_.clear();
    later_.clear();
}

ChangeEnd ChangeSet::Commit(FileFailure& failure) {
    ChangeEnd end;
    auto giveUp = [&] {
        Abandon();
        end.kind = ChangeEnd::Kind::Failed;
        return end;
    };
    if (failure.Failed()) {
        return giveUp();
    }
    if (staged_.empty() && later_.empty() && madeFolders_.empty()) {
        end.kind = ChangeEnd::Kind::Done; // nothing to change
        return end;
    }
    // Every staged file whole on the disk, and its name in its folder, before the record that names it.
    std::vector<std::string> folders;
    auto touched = [&folders](const std::string& path) {
        const std::string folder = FolderOf(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    };
    for (Staged& s : staged_) {
        if (s.fd >= 0) {
            CrashTestPoint("flush");
            if (io_.Fdatasync(s.fd) != 0) {
                failure.Set("cannot flush", s.fresh, errno);
            }
            CrashTestPoint("close");
            // A close can be where a delayed write error shows.
            if (io_.Close(s.fd) != 0) {
                failure.Set("cannot close", s.fresh, errno);
            }
            s.fd = -1;
            if (failure.Failed()) {
                return giveUp();
            }
        }
        touched(s.fresh);
    }
    for (const std::string& made : madeFolders_) {
        touched(made);
    }
    const std::string dataFolder = folder_.empty() ? std::string(".") : folder_;
    // The record's own flush makes the names of this folder last, unless another folder's record comes
    // first.
    if (recordFolders_.empty()) {
        std::erase(folders, dataFolder);
    }
    for (const std::string& folder : folders) {
        if (!FlushFolderAt(io_, folder, failure, "")) {
            return giveUp();
        }
    }

    std::vector<Step> steps;
    for (const Staged& s : staged_) {
        steps.push_back({'R', s.fresh, s.final, 0, {}});
    }
    steps.insert(steps.end(), later_.begin(), later_.end());
    // What an earlier change staged before a crash stopped it short of its commit point is never read:
    // removed with this change (only this folder's writer, under its lock, stages here).
    std::vector<std::string> cleaned = {folder_, PathIn(folder_, DatedFolderName)};
    cleaned.insert(cleaned.end(), recordFolders_.begin(), recordFolders_.end()); // under their locks too
    for (const std::string& folder : cleaned) {
        std::error_code error;
        // Stepped with the error code: a folder that cannot be read on only ends this tidying.
        for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), last;
             !error && it != last; it.increment(error)) {
            const std::filesystem::directory_entry& entry = *it;
            const std::string name = entry.path().filename().string();
            const std::string path = PathIn(folder, name);
            if (name.starts_with(".") && name.find(".staged-") != std::string::npos &&
                std::none_of(staged_.begin(), staged_.end(),
                             [&path](const Staged& s) { return s.fresh == path; })) {
                steps.push_back({'D', {}, path, 0, {}});
            }
        }
    }
    // The copies of the record in the other folders first: a crash after one of them is in place leaves
    // a change that its next open finishes (every staged file is whole by now); a failure before the
    // last takes them away again.
    const std::string intent = PathIn(folder_, IntentFileName);
    const std::string record = Encode(folder_, steps);
    if (!recordFolders_.empty()) {
        // Each names this folder's record, which alone commits the change: until it is in place, a copy
        // found by the next open of its folder is only removed.
        std::vector<Step> absolute = Absolute(steps);
        char hash[32];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(record)));
        absolute.insert(absolute.begin(),
                        Step{'H', {}, Absolute({Step{'H', {}, intent, 0, {}}})[0].to, 0, hash});
        for (const std::string& other : recordFolders_) {
            const std::string otherIntent = PathIn(other, IntentFileName);
            const std::string otherRecord = Encode(other, absolute);
            std::string otherFresh;
            int otherError = 0;
            const int otherFd = CreateFresh(otherIntent, otherFresh, otherError);
            if (otherFd < 0) {
                failure.Set("cannot create", otherFresh, otherError);
                return giveUp();
            }
            staged_.push_back({otherFresh, otherIntent, otherFd});
            CrashTestPoint("write");
            if (!WriteAll(io_, otherFd, otherRecord.data(), otherRecord.size(), 0, false)) {
                failure.Set("cannot write", otherFresh, errno);
                return giveUp();
            }
            CrashTestPoint("flush");
            if (io_.Fdatasync(otherFd) != 0) {
                failure.Set("cannot flush", otherFresh, errno);
                return giveUp();
            }
            staged_.back().fd = -1;
            CrashTestPoint("close");
            if (io_.Close(otherFd) != 0) {
                failure.Set("cannot close", otherFresh, errno);
                return giveUp();
            }
            CrashTestPoint("rename");
            if (io_.Rename(otherFresh.c_str(), otherIntent.c_str()) != 0) {
                failure.Set("cannot rename " + otherFresh + " to", otherIntent, errno);
                return giveUp();
            }
            staged_.pop_back();
            placedRecords_.push_back(otherIntent);
            CrashTestPoint("flush folder");
            if (const int flushError = SyncFolder(io_, other); flushError != 0) {
                failure.Set("cannot flush the folder", other, flushError);
                return giveUp();
            }
        }
    }
    std::string fresh;
    int error = 0;
    const int fd = CreateFresh(intent, fresh, error);
    if (fd < 0) {
        failure.Set("cannot create", fresh, error);
        return giveUp();
    }
    staged_.push_back({fresh, intent, fd});
    CrashTestPoint("write");
    if (!WriteAll(io_, fd, record.data(), record.size(), 0, false)) {
        failure.Set("cannot write", fresh, errno);
        return giveUp();
    }
    CrashTestPoint("flush");
    if (io_.Fdatasync(fd) != 0) {
        failure.Set("cannot flush", fresh, errno);
        return giveUp();
    }
    staged_.back().fd = -1;
    CrashTestPoint("close");
    if (io_.Close(fd) != 0) {
        failure.Set("cannot close", fresh, errno);
        return giveUp();
    }
    CrashTestPoint("rename");
    if (io_.Rename(fresh.c_str(), intent.c_str()) != 0) {
        failure.Set("cannot rename " + fresh + " to", intent, errno);
        return giveUp();
    }
    staged_.pop_back();
    CrashTestPoint("flush folder");
    std::string doubt;
    if (const int flushError = SyncFolder(io_, dataFolder); flushError != 0) {
        // Not committed until the record lasts: taken back, nothing has changed.
        failure.Set("cannot flush the folder", dataFolder, flushError);
        if (io_.Unlink(intent.c_str()) == 0 || errno == ENOENT) {
            return giveUp();
        }
        // The record stays: the change goes on from here, the other folders' records with it. Whether
        // the record itself lasts is known only once a later flush of its folder succeeds.
        doubt = failure.Reason();
        placedRecords_.clear();
        failure = FileFailure();
    }

    // The commit point is behind: the change is made.
    staged_.clear();
    madeFolders_.clear();
    later_.clear();
    placedRecords_.clear();
    const std::vector<std::string> others = std::move(recordFolders_);
    recordFolders_.clear();
    bool complete = CarryOut(io_, steps, end.remains);
    // The other folders' records before this folder's: a record left over names only steps done
    // already, and the next open of its folder only removes it.
    for (const std::string& other : others) {
        complete = complete && RemoveIntent(io_, other, end.remains);
    }
    complete = complete && RemoveIntent(io_, folder_, end.remains);
    end.pending = !complete;
    end.kind = end.remains.empty() ? ChangeEnd::Kind::Done : ChangeEnd::Kind::DoneWithWarning;
    // A flush of the record's folder that works now makes whatever of the change is there last: the
    // record among it, when the change could not be finished.
    end.inDoubt = !doubt.empty() && !complete && SyncFolder(io_, dataFolder) != 0;
    end.doubt = doubt;
    return end;
}

PendingChange FinishPendingChange(FileIo& io, const std::string& dataFolder) {
    PendingChange pending;
    const std::string intent = PathIn(dataFolder, IntentFileName);
    const int fd = io.Open(intent.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            pending.found = true;
            pending.finished = false;
            pending.unreadable = true;
            pending.remains = "cannot open " + intent + ": " + ErrorText(errno) + ".";
        }
        return pending;
    }
    std::string record;
    char buffer[4096];
    bool readable = true;
    for (off_t at = 0; record.size() < (1u << 24);) {
        const ssize_t got = io.Pread(fd, buffer, sizeof buffer, at);
        if (got < 0) {
            readable = false;
            pending.remains = "cannot read " + intent + ": " + ErrorText(errno) + ".";
            break;
        }
        if (got == 0) {
            break;
        }
        record.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    io.Close(fd); // only read
    pending.found = true;
    if (!readable) {
        pending.finished = false;
        pending.unreadable = true;
        return pending;
    }
    std::vector<ChangeSet::Step> steps;
    if (!Decode(dataFolder, record, steps)) {
        // Torn: the change never reached its commit point; nothing of it is in place.
        pending.found = false;
        pending.finished = RemoveIntent(io, dataFolder, pending.remains);
        return pending;
    }
    // A copy kept for another folder's change counts only while that folder's record, the one that
    // commits it, is in place as it was written; without it the change never reached its commit point
    // or is finished already.
    for (const ChangeSet::Step& step : steps) {
        if (step.kind != 'H') {
            continue;
        }
        const std::string hash = Fnv1aOfFile(io, step.to);
        if (hash.empty()) {
            pending.finished = false;
            pending.remains = "cannot read " + step.to + ": " + ErrorText(errno) + ".";
            return pending;
        }
        if (hash != step.bytes) {
            pending.found = false;
            pending.finished = RemoveIntent(io, dataFolder, pending.remains);
            return pending;
        }
    }
    pending.finished = CarryOut(io, steps, pending.remains) && RemoveIntent(io, dataFolder, pending.remains);
    return pending;
}
