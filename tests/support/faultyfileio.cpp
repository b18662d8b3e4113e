/*
 * Puts chosen failures in front of the real file calls. Each override asks Trips first: on true it
 * returns that call's error value with errno set, on false it passes its arguments to FileIo
 * unchanged. Close differs, since it closes the descriptor even when it reports a failure. Trips
 * weighs both the queued faults and the single position set by FailCall, and keeps the log, the
 * counts and the list of injected faults.
 */
#include "support/faultyfileio.h"

#include <cerrno>
#include <sys/mman.h>

// The count starts at zero here, so calls made earlier do not matter. The fault stays in the list
// after it fires, but its count has then passed nth and it does not fire again.
void FaultyFileIo::FailAt(const std::string& call, int nth, int error, const std::string& pathPart) {
    faults_.push_back({call, pathPart, nth, error, 0});
}

// An nth of 0 is what Trips reads as every matching call.
void FaultyFileIo::FailAlways(const std::string& call, int error, const std::string& pathPart) {
    faults_.push_back({call, pathPart, 0, error, 0});
}

bool FaultyFileIo::Trips(const std::string& call, const char* path) {
    ++calls[call];
    log.push_back(call);
    // The log already holds this call, so position 1 is the first call logged, not the first after
    // FailCall, and 0 never matches. A failure here returns before the queued faults count the
    // call.
    if (static_cast<int>(log.size()) == failCall_) {
        injected.push_back(call + (path != nullptr ? std::string(" ") + path : std::string()));
        errno = call == "write" || call == "pwrite" ? ENOSPC : EIO;
        return true;
    }
    for (Fault& f : faults_) {
        if (f.call != call) {
            continue;
        }
        // A fault with a path part passes over calls that give no path, such as pwrite or fsync.
        if (!f.pathPart.empty() &&
            (path == nullptr || std::string(path).find(f.pathPart) == std::string::npos)) {
            continue;
        }
        // A fault counts only the calls that reach it, and an earlier fault that trips ends the
        // loop. Two faults for the 1st write thus fail the first two writes: the second fault sees
        // its first call only when the first one lets it by.
        ++f.seen;
        if (f.nth == 0 || f.seen == f.nth) {
            injected.push_back(call + (path != nullptr ? std::string(" ") + path : std::string()));
            errno = f.error;
            return true;
        }
    }
    return false;
}

int FaultyFileIo::Open(const char* path, int flags, mode_t mode) {
    return Trips("open", path) ? -1 : FileIo::Open(path, flags, mode);
}
int FaultyFileIo::Close(int fd) {
    if (Trips("close")) {
        // The real close may change errno, so the injected value is kept and put back.
        const int error = errno;
        FileIo::Close(fd); // the descriptor is gone either way, as with a real failed close
        errno = error;
        return -1;
    }
    return FileIo::Close(fd);
}
ssize_t FaultyFileIo::Pread(int fd, void* data, size_t size, off_t offset) {
    return Trips("pread") ? -1 : FileIo::Pread(fd, data, size, offset);
}
ssize_t FaultyFileIo::Pwrite(int fd, const void* data, size_t size, off_t offset) {
    return Trips("pwrite") ? -1 : FileIo::Pwrite(fd, data, size, offset);
}
ssize_t FaultyFileIo::Write(int fd, const void* data, size_t size) {
    return Trips("write") ? -1 : FileIo::Write(fd, data, size);
}
int FaultyFileIo::Fsync(int fd) {
    return Trips("fsync") ? -1 : FileIo::Fsync(fd);
}
int FaultyFileIo::Fdatasync(int fd) {
    return Trips("fdatasync") ? -1 : FileIo::Fdatasync(fd);
}
int FaultyFileIo::Ftruncate(int fd, off_t length) {
    return Trips("ftruncate") ? -1 : FileIo::Ftruncate(fd, length);
}
int FaultyFileIo::Fstat(int fd, struct stat* st) {
    return Trips("fstat") ? -1 : FileIo::Fstat(fd, st);
}
int FaultyFileIo::Fchmod(int fd, mode_t mode) {
    return Trips("fchmod") ? -1 : FileIo::Fchmod(fd, mode);
}
int FaultyFileIo::Stat(const char* path, struct stat* st) {
    return Trips("stat", path) ? -1 : FileIo::Stat(path, st);
}
int FaultyFileIo::Lstat(const char* path, struct stat* st) {
    return Trips("lstat", path) ? -1 : FileIo::Lstat(path, st);
}
int FaultyFileIo::Fchown(int fd, uid_t owner, gid_t group) {
    return Trips("fchown") ? -1 : FileIo::Fchown(fd, owner, group);
}
ssize_t FaultyFileIo::Getxattr(const char* path, const char* name, void* value, size_t size) {
    return Trips("getxattr", path) ? -1 : FileIo::Getxattr(path, name, value, size);
}
ssize_t FaultyFileIo::Fgetxattr(int fd, const char* name, void* value, size_t size) {
    return Trips("fgetxattr") ? -1 : FileIo::Fgetxattr(fd, name, value, size);
}
int FaultyFileIo::Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    return Trips("fsetxattr") ? -1 : FileIo::Fsetxattr(fd, name, value, size, flags);
}
char* FaultyFileIo::Realpath(const char* path, char* resolved) {
    return Trips("realpath", path) ? nullptr : FileIo::Realpath(path, resolved);
}
// Only the old name is matched against a fault's path part; Link does the same.
int FaultyFileIo::Rename(const char* from, const char* to) {
    return Trips("rename", from) ? -1 : FileIo::Rename(from, to);
}
int FaultyFileIo::Link(const char* from, const char* to) {
    return Trips("link", from) ? -1 : FileIo::Link(from, to);
}
int FaultyFileIo::Unlink(const char* path) {
    return Trips("unlink", path) ? -1 : FileIo::Unlink(path);
}
int FaultyFileIo::Mkdir(const char* path, mode_t mode) {
    return Trips("mkdir", path) ? -1 : FileIo::Mkdir(path, mode);
}
int FaultyFileIo::Rmdir(const char* path) {
    return Trips("rmdir", path) ? -1 : FileIo::Rmdir(path);
}
int FaultyFileIo::Flock(int fd, int operation) {
    return Trips("flock") ? -1 : FileIo::Flock(fd, operation);
}
void* FaultyFileIo::Mmap(size_t size, int fd) {
    return Trips("mmap") ? MAP_FAILED : FileIo::Mmap(size, fd);
}
int FaultyFileIo::Munmap(void* at, size_t size) {
    return Trips("munmap") ? -1 : FileIo::Munmap(at, size);
}
