/*
 * Passes file operations straight to the POSIX calls and keeps the one process-wide choice of
 * which object makes them. Some calls go through Retrying, which repeats them until they succeed
 * or fail with something other than EINTR; the rest run once. Failures reach the caller through
 * errno as the system left it, so it must be read before the next call. ProcessFileIo looks the
 * choice up afresh each time: a change by SetProcessFileIo shows at the next lookup, while a
 * reference taken earlier still points at the old object.
 */
#include "store/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Not owned: nothing here deletes it, so an installed object must outlive its use. Null selects
// the object of PosixFileIo.
FileIo* processIo = nullptr;

// errno means something only after a negative result, so the result is tested first and a stale
// EINTR cannot repeat a call that worked.
template <typename Call> auto Retrying(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

} // namespace

int FileIo::Open(const char* path, int flags, mode_t mode) {
    return Retrying([&] { return ::open(path, flags, mode); });
}

int FileIo::Close(int fd) {
    // Linux releases the descriptor even when close reports EINTR: never retried.
    return ::close(fd);
}

ssize_t FileIo::Pread(int fd, void* data, size_t size, off_t offset) {
    return Retrying([&] { return ::pread(fd, data, size, offset); });
}

ssize_t FileIo::Pwrite(int fd, const void* data, size_t size, off_t offset) {
    return Retrying([&] { return ::pwrite(fd, data, size, offset); });
}

ssize_t FileIo::Write(int fd, const void* data, size_t size) {
    return Retrying([&] { return ::write(fd, data, size); });
}

int FileIo::Fsync(int fd) {
    return Retrying([&] { return ::fsync(fd); });
}

int FileIo::Fdatasync(int fd) {
    return Retrying([&] { return ::fdatasync(fd); });
}

int FileIo::Ftruncate(int fd, off_t length) {
    return Retrying([&] { return ::ftruncate(fd, length); });
}

int FileIo::Fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}

int FileIo::Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int FileIo::Stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}

int FileIo::Lstat(const char* path, struct stat* st) {
    return ::lstat(path, st);
}

int FileIo::Fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

ssize_t FileIo::Getxattr(const char* path, const char* name, void* value, size_t size) {
    return ::getxattr(path, name, value, size);
}

ssize_t FileIo::Fgetxattr(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}

int FileIo::Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
}

char* FileIo::Realpath(const char* path, char* resolved) {
    return ::realpath(path, resolved);
}

int FileIo::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int FileIo::Link(const char* from, const char* to) {
    return ::link(from, to);
}

int FileIo::Unlink(const char* path) {
    return ::unlink(path);
}

int FileIo::Mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

int FileIo::Rmdir(const char* path) {
    return ::rmdir(path);
}

int FileIo::Flock(int fd, int operation) {
    return Retrying([&] { return ::flock(fd, operation); });
}

// MAP_POPULATE reads the pages in up front, so later reads seldom wait on the disk. Linux refuses
// a size of zero with EINVAL.
void* FileIo::Mmap(size_t size, int fd) {
    return ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
}

int FileIo::Munmap(void* at, size_t size) {
    return ::munmap(at, size);
}

FileIo& PosixFileIo() {
    static FileIo io;
    return io;
}

FileIo& ProcessFileIo() {
    return processIo != nullptr ? *processIo : PosixFileIo();
}

void SetProcessFileIo(FileIo* io) {
    processIo = io;
}

std::string ErrorText(int error) {
    return std::strerror(error != 0 ? error : EIO);
}
