#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Every file operation of the store and the maintenance core goes through this interface, so that a
// test can make a chosen call fail. Each member behaves as the POSIX call of its name: -1 (or
// MAP_FAILED) with errno set on failure. The default implementation makes the real calls, retrying
// EINTR where the call allows it.
class FileIo {
public:
    virtual ~FileIo() = default;

    virtual int Open(const char* path, int flags, mode_t mode = 0);
    virtual int Close(int fd);
    virtual ssize_t Pread(int fd, void* data, size_t size, off_t offset);
    virtual ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Fsync(int fd);
    virtual int Fdatasync(int fd);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Stat(const char* path, struct stat* st);
    virtual int Lstat(const char* path, struct stat* st);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    // An extended attribute of an open file (the ACL lives in system.posix_acl_access).
    virtual ssize_t Getxattr(const char* path, const char* name, void* value, size_t size);
    virtual ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size);
    virtual int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
    // realpath(3) into `resolved` (PATH_MAX bytes): `resolved`, or nullptr with errno set.
    virtual char* Realpath(const char* path, char* resolved);
    virtual int Rename(const char* from, const char* to);
    virtual int Link(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int Mkdir(const char* path, mode_t mode);
    virtual int Rmdir(const char* path);
    virtual int Flock(int fd, int operation);
    virtual void* Mmap(size_t size, int fd);
    virtual int Munmap(void* at, size_t size);
};

// The real calls.
FileIo& PosixFileIo();
// What a Database uses when none was installed on it: the real calls unless a test installed another
// for the whole process (nullptr puts the real calls back).
FileIo& ProcessFileIo();
void SetProcessFileIo(FileIo* io);

// The system's text of a failed call's error. A failure that carries no number of its own reads as EIO,
// so that no report of a failure ever says "Success".
std::string ErrorText(int error);
