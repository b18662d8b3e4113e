#pragma once

#include "store/fileio.h"

#include <map>
#include <string>
#include <vector>

// The real file calls, with a log of every change they make to the files of one folder: writes, size
// changes, flushes of files and folders, new names, renames and removals. From the log and the folder as
// it was before, CrashStates() rebuilds what a power cut could leave at every point.
class RecordingFileIo : public FileIo {
public:
    // Takes the folder as it is now (its files and the files of its sub-folders) as the starting state.
    explicit RecordingFileIo(std::string folder);

    struct Op {
        enum Kind { Write, Truncate, Sync, SyncFolder, Create, Mkdir, Rmdir, Rename, Link, Unlink } kind;
        int file = -1;        // Write, Truncate, Sync, Create, Link: the file (an id of this log)
        long long offset = 0; // Write: where; Truncate: the new length
        std::string data;     // Write
        std::string path; // Create, Mkdir, Rmdir, Unlink, SyncFolder: the name (relative); Rename, Link: from
        std::string to;   // Rename, Link
    };
    std::vector<Op> ops;

    // A folder's contents: relative path -> bytes ("Backups/Milebook-....dbf"); folders as "Backups/".
    using Files = std::map<std::string, std::string>;
    // What the folder holds after the first `count` operations: `durableOnly` leaves out every write and
    // size change not flushed by a later Sync of its file, and every name change not flushed by a later
    // SyncFolder of its folder, within those operations. With `zeroedData` too, an unflushed write that
    // made its file longer leaves that length, filled with zero bytes (the size reached the disk, the
    // data did not).
    // `flip`, the index of one write that was not flushed, reverses its fate alone: with `durableOnly` it
    // reaches the disk, without it it does not (leaving only its length with `zeroedData`); a disk may
    // write back each unflushed write on its own, in any order.
    Files StateAfter(size_t count, bool durableOnly, bool zeroedData, long long flip = -1) const;
    // The writes among the first `count` operations that no later one of them flushed.
    std::vector<size_t> UnflushedWrites(size_t count) const;
    // Writes a state into an empty folder.
    static void Materialize(const Files& files, const std::string& folder);
    // The files of a folder as they are.
    static Files Snapshot(const std::string& folder);

    int Open(const char* path, int flags, mode_t mode) override;
    int Close(int fd) override;
    ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) override;
    ssize_t Write(int fd, const void* data, size_t size) override;
    int Fsync(int fd) override;
    int Fdatasync(int fd) override;
    int Ftruncate(int fd, off_t length) override;
    int Rename(const char* from, const char* to) override;
    int Link(const char* from, const char* to) override;
    int Unlink(const char* path) override;
    int Mkdir(const char* path, mode_t mode) override;
    int Rmdir(const char* path) override;

private:
    std::string Relative(const char* path) const;
    std::string folder_;
    std::map<std::string, int> names_; // the file each name refers to now
    std::map<int, int> fds_;           // open descriptor -> file (-1: a folder)
    std::map<int, std::string> folderFds_;
    std::map<int, std::string> initial_; // file -> its bytes at the start
    std::map<std::string, int> initialNames_;
    Files initialFolders_;
    int nextFile_ = 0;
};
