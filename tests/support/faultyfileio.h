#pragma once

#include "store/fileio.h"

#include <map>
#include <string>
#include <vector>

// The real file calls, except the ones a test chose to fail: "the 2nd pwrite fails with ENOSPC".
// Calls are counted by name ("open", "close", "pread", "pwrite", "write", "fsync", "fdatasync",
// "ftruncate", "fstat", "fchmod", "stat", "lstat", "fchown", "getxattr", "fgetxattr", "fsetxattr",
// "realpath", "rename", "link", "unlink", "mkdir", "rmdir", "flock", "mmap", "munmap").
class FaultyFileIo : public FileIo {
public:
    // The nth call (from 1) of `call` made after this fails with `error`, doing nothing. With a path
    // part, only calls on a path that contains it count (for the calls that take a path).
    void FailAt(const std::string& call, int nth, int error, const std::string& pathPart = {});
    // Every later call of `call` fails.
    void FailAlways(const std::string& call, int error, const std::string& pathPart = {});

    // The nth call of any kind (from 1) fails: with ENOSPC where it writes, EIO otherwise. 0: none.
    void FailCall(int nth) { failCall_ = nth; }
    // Every call made so far, in order, by name.
    std::vector<std::string> log;

    // The calls made so far, by name, and the faults injected.
    std::map<std::string, int> calls;
    std::vector<std::string> injected;

    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int fd) override;
    ssize_t Pread(int fd, void* data, size_t size, off_t offset) override;
    ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) override;
    ssize_t Write(int fd, const void* data, size_t size) override;
    int Fsync(int fd) override;
    int Fdatasync(int fd) override;
    int Ftruncate(int fd, off_t length) override;
    int Fstat(int fd, struct stat* st) override;
    int Fchmod(int fd, mode_t mode) override;
    int Stat(const char* path, struct stat* st) override;
    int Lstat(const char* path, struct stat* st) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    ssize_t Getxattr(const char* path, const char* name, void* value, size_t size) override;
    ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size) override;
    int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) override;
    char* Realpath(const char* path, char* resolved) override;
    int Rename(const char* from, const char* to) override;
    int Link(const char* from, const char* to) override;
    int Unlink(const char* path) override;
    int Mkdir(const char* path, mode_t mode) override;
    int Rmdir(const char* path) override;
    int Flock(int fd, int operation) override;
    void* Mmap(size_t size, int fd) override;
    int Munmap(void* at, size_t size) override;

private:
    struct Fault {
        std::string call;
        std::string pathPart;
        int nth = 0; // 0: every call
        int error = 0;
        int seen = 0;
    };
    // True (errno set) when this call is to fail.
    bool Trips(const std::string& call, const char* path = nullptr);
    std::vector<Fault> faults_;
    int failCall_ = 0;
};
