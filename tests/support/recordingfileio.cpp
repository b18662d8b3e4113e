/*
 * Logs the changes made to one folder and replays them to show what a power cut could leave. The
 * constructor takes the starting state and gives each file an id; the overrides then make the real
 * call and append an Op when it succeeds. Ids, not names, tie writes and flushes to a file, so its
 * bytes follow it through renames and links. StateAfter replays a prefix of the log over the
 * starting state without touching the disk, and Materialize writes such a state out.
 */
#include "support/recordingfileio.h"

#include "store/datasets.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "Backups/a.dbf" gives "Backups"; a name without a slash gives "", which stands for the recorded
// folder itself.
std::string FolderOf(const std::string& relative) {
    const size_t slash = relative.find_last_of('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

} // namespace

// The folder is stored in canonical form because Relative compares canonical paths with it by
// prefix.
RecordingFileIo::RecordingFileIo(std::string folder) : folder_(fs::weakly_canonical(folder).string()) {
    for (const auto& [name, bytes] : Snapshot(folder_)) {
        if (name.ends_with("/")) {
            initialFolders_[name] = "";
            continue;
        }
        names_[name] = nextFile_;
        initial_[nextFile_] = bytes;
        ++nextFile_;
    }
    // names_ changes with every later create, rename and removal, so the replay needs its own copy
    // of the first names.
    initialNames_ = names_;
}

RecordingFileIo::Files RecordingFileIo::Snapshot(const std::string& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.path().filename() == LockFileName) {
            continue; // the lock's, never data: there while a writer holds the folder, or left by a crash
        }
        if (entry.is_directory()) {
            files[name + "/"] = "";
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            files[name] = s.str();
        }
    }
    return files;
}

void RecordingFileIo::Materialize(const Files& files, const std::string& folder) {
    for (const auto& [name, bytes] : files) {
        if (name.ends_with("/")) {
            fs::create_directories(fs::path(folder) / name);
            continue;
        }
        // Lets a state hold a file without an entry for its folder.
        fs::create_directories((fs::path(folder) / name).parent_path());
        std::ofstream out(fs::path(folder) / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// With the folder "/tmp/a", "/tmp/a/b.dbf" becomes "b.dbf", while "/tmp/ab/c" becomes
// "?/tmp/ab/c", as the slash in the prefix keeps siblings out. The weak form of canonical accepts
// a path that no longer exists, which Rename and Unlink need because they ask after the real call.
std::string RecordingFileIo::Relative(const char* path) const {
    const std::string full = fs::weakly_canonical(fs::absolute(path)).string();
    if (full == folder_) {
        return "";
    }
    return full.starts_with(folder_ + "/") ? full.substr(folder_.size() + 1) : "?" + full;
}

int RecordingFileIo::Open(const char* path, int flags, mode_t mode) {
    const std::string name = Relative(path);
    const bool existed = names_.count(name) != 0;
    const int fd = FileIo::Open(path, flags, mode);
    if (fd < 0) {
        return fd;
    }
    // Folder descriptors have their own map, by which Fsync tells a folder flush from a file
    // flush.
    if (flags & O_DIRECTORY) {
        folderFds_[fd] = name;
        return fd;
    }
    if (!existed && (flags & O_CREAT)) {
        names_[name] = nextFile_;
        ops.push_back({Op::Create, nextFile_, 0, {}, name, {}});
        ++nextFile_;
    }
    // A file the log has no name for gets -1. Its writes are still logged, but no name in a
    // replayed state leads to them.
    fds_[fd] = names_.count(name) != 0 ? names_[name] : -1;
    return fd;
}

// Both maps forget the descriptor, as the system may give the same number to the next file opened.
int RecordingFileIo::Close(int fd) {
    fds_.erase(fd);
    folderFds_.erase(fd);
    return FileIo::Close(fd);
}

ssize_t RecordingFileIo::Pwrite(int fd, const void* data, size_t size, off_t offset) {
    const ssize_t done = FileIo::Pwrite(fd, data, size, offset);
    if (done > 0 && fds_.count(fd) != 0) {
        // Only the bytes really written are logged: a call for 512 that returns 100 records 100.
        ops.push_back(
            {Op::Write, fds_[fd], offset, std::string(static_cast<const char*>(data), done), {}, {}});
    }
    return done;
}

ssize_t RecordingFileIo::Write(int fd, const void* data, size_t size) {
    // The position is read before the call, because the write moves it.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t done = FileIo::Write(fd, data, size);
    if (done > 0 && fds_.count(fd) != 0) {
        ops.push_back({Op::Write, fds_[fd], at, std::string(static_cast<const char*>(data), done), {}, {}});
    }
    return done;
}

int RecordingFileIo::Fsync(int fd) {
    const int result = FileIo::Fsync(fd);
    // A failed flush is not logged, so it makes nothing durable in the replay.
    if (result == 0 && fds_.count(fd) != 0) {
        ops.push_back({Op::Sync, fds_[fd], 0, {}, {}, {}});
    } else if (result == 0 && folderFds_.count(fd) != 0) {
        ops.push_back({Op::SyncFolder, -1, 0, {}, folderFds_[fd], {}});
    }
    return result;
}

int RecordingFileIo::Fdatasync(int fd) {
    const int result = FileIo::Fdatasync(fd);
    if (result == 0 && fds_.count(fd) != 0) {
        ops.push_back({Op::Sync, fds_[fd], 0, {}, {}, {}});
    }
    return result;
}

int RecordingFileIo::Ftruncate(int fd, off_t length) {
    const int result = FileIo::Ftruncate(fd, length);
    if (result == 0 && fds_.count(fd) != 0) {
        ops.push_back({Op::Truncate, fds_[fd], length, {}, {}, {}});
    }
    return result;
}

int RecordingFileIo::Rename(const char* from, const char* to) {
    const int result = FileIo::Rename(from, to);
    if (result == 0) {
        const std::string a = Relative(from);
        const std::string b = Relative(to);
        ops.push_back({Op::Rename, names_[a], 0, {}, a, b});
        // The id moves to the new name, replacing the id of a file that had it; open descriptors
        // keep logging under their own ids.
        names_[b] = names_[a];
        names_.erase(a);
    }
    return result;
}

int RecordingFileIo::Link(const char* from, const char* to) {
    const int result = FileIo::Link(from, to);
    if (result == 0) {
        const std::string a = Relative(from);
        const std::string b = Relative(to);
        ops.push_back({Op::Link, names_[a], 0, {}, a, b});
        // Both names now share one id, so a write through either shows under both.
        names_[b] = names_[a];
    }
    return result;
}

int RecordingFileIo::Unlink(const char* path) {
    const int result = FileIo::Unlink(path);
    if (result == 0) {
        const std::string a = Relative(path);
        ops.push_back({Op::Unlink, -1, 0, {}, a, {}});
        names_.erase(a);
    }
    return result;
}

int RecordingFileIo::Mkdir(const char* path, mode_t mode) {
    const int result = FileIo::Mkdir(path, mode);
    if (result == 0) {
        ops.push_back({Op::Mkdir, -1, 0, {}, Relative(path), {}});
    }
    return result;
}

int RecordingFileIo::Rmdir(const char* path) {
    const int result = FileIo::Rmdir(path);
    if (result == 0) {
        ops.push_back({Op::Rmdir, -1, 0, {}, Relative(path), {}});
    }
    return result;
}

// Walks backwards, so a Sync is met before the writes it covers. For write, sync, write on one
// file, a count of 3 gives index 2 and a count of 1 gives index 0. The indexes come out highest
// first, and each can serve as the flip of StateAfter for the same count.
std::vector<size_t> RecordingFileIo::UnflushedWrites(size_t count) const {
    count = std::min(count, ops.size());
    std::vector<size_t> writes;
    std::set<int> synced;
    for (size_t i = count; i-- > 0;) {
        if (ops[i].kind == Op::Sync) {
            synced.insert(ops[i].file);
        } else if (ops[i].kind == Op::Write && synced.count(ops[i].file) == 0) {
            writes.push_back(i);
        }
    }
    return writes;
}

// Works in two passes: a backward one marks which operations survive, and a forward one applies
// the survivors to the starting state.
RecordingFileIo::Files RecordingFileIo::StateAfter(size_t count, bool durableOnly, bool zeroedData,
                                                   long long flip) const {
    count = std::min(count, ops.size());
    // Which operations a later flush within the first `count` made durable.
    std::vector<bool> durable(count, !durableOnly);
    if (durableOnly) {
        std::set<int> syncedFiles;
        std::set<std::string> syncedFolders;
        // Going backwards, the sets hold just the flushes that come later. Take create a.tmp,
        // write, sync, rename to a.dbf: after these four the data is durable but neither name
        // change is, so a.dbf keeps its old content. A flush of the folder as the fifth makes them
        // all durable.
        for (size_t i = count; i-- > 0;) {
            const Op& op = ops[i];
            switch (op.kind) {
            case Op::Sync:
                syncedFiles.insert(op.file);
                durable[i] = true;
                break;
            case Op::SyncFolder:
                syncedFolders.insert(op.path);
                durable[i] = true;
                break;
            case Op::Write:
            case Op::Truncate:
                durable[i] = syncedFiles.count(op.file) != 0;
                break;
            default:
                durable[i] = syncedFolders.count(FolderOf(op.path)) != 0;
                break;
            }
        }
    }
    // An index out of range or not of a write is ignored. The caller must pick a write from
    // UnflushedWrites, because without durableOnly even a flushed write would be dropped here.
    if (flip >= 0 && static_cast<size_t>(flip) < count && ops[static_cast<size_t>(flip)].kind == Op::Write) {
        durable[static_cast<size_t>(flip)] = durableOnly;
    }
    std::map<int, std::string> contents = initial_;
    std::map<std::string, int> names;
    std::set<std::string> folders = {""};
    for (const auto& [name, bytes] : initialFolders_) {
        folders.insert(name.substr(0, name.size() - 1));
    }
    names = initialNames_;
    auto inFolder = [&folders](const std::string& name) { return folders.count(FolderOf(name)) != 0; };
    for (size_t i = 0; i < count; ++i) {
        const Op& op = ops[i];
        // Writes come before the durable check, since a lost one may still lengthen its file.
        if (op.kind == Op::Write) {
            std::string& bytes = contents[op.file];
            const size_t end = static_cast<size_t>(op.offset) + op.data.size();
            if (durable[i]) {
                if (bytes.size() < end) {
                    // replace throws when it starts past the end, so the file grows first. Four
                    // bytes at offset 10 of an 8-byte file make it 14 long, with zeros at 8 and 9.
                    bytes.resize(end, '\0');
                }
                bytes.replace(static_cast<size_t>(op.offset), op.data.size(), op.data);
            } else if (zeroedData && bytes.size() < end) {
                // Only the added tail is zero; bytes the file already had in that range keep their
                // old values.
                bytes.resize(end, '\0');
            }
            continue;
        }
        if (!durable[i]) {
            continue;
        }
        switch (op.kind) {
        case Op::Truncate:
            contents[op.file].resize(static_cast<size_t>(op.offset), '\0');
            break;
        case Op::Create:
            // A name cannot appear in a folder whose own Mkdir was lost.
            if (inFolder(op.path)) {
                names[op.path] = op.file;
                contents[op.file];
            }
            break;
        case Op::Mkdir:
            if (inFolder(op.path)) {
                folders.insert(op.path);
            }
            break;
        case Op::Rmdir:
            folders.erase(op.path);
            break;
        case Op::Rename:
            // If the creation of the old name was lost, there is nothing to move.
            if (names.count(op.path) != 0 && inFolder(op.to)) {
                names[op.to] = names[op.path];
                names.erase(op.path);
            }
            break;
        case Op::Link:
            if (names.count(op.path) != 0 && inFolder(op.to)) {
                names[op.to] = names[op.path];
            }
            break;
        case Op::Unlink:
            names.erase(op.path);
            break;
        default:
            break;
        }
    }
    Files files;
    for (const std::string& f : folders) {
        if (!f.empty()) {
            files[f + "/"] = "";
        }
    }
    for (const auto& [name, file] : names) {
        // Leaves out names whose folder is gone by the end of the replay.
        if (inFolder(name)) {
            files[name] = contents[file];
        }
    }
    return files;
}
