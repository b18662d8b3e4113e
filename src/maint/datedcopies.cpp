#include "maint/datedcopies.h"

#include "store/changeset.h"
#include "store/damage.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/replace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    bool listing = false;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        listing = true;
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (IsDatedCopyName(name)) {
            copies.push_back(name);
        } else if (name.ends_with(PassingSuffix) &&
                   IsDatedCopyName(name.substr(0, name.size() - std::string_view(PassingSuffix).size()))) {
            stale.push_back(name);
        }
    }
    if (error && listing) {
        // Cut short by a failing disk: no copy is pruned or compared on half a list.
        copies.clear();
        stale.clear();
    }
    std::sort(copies.begin(), copies.end());
}

// Whether the file at `path` holds exactly the `size` first bytes of the file open as `in`. Anything
// unreadable counts as different.
bool HoldsSameBytes(FileIo& io, int in, long long size, const std::string& path) {
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool same = io.Fstat(fd, &st) == 0 && st.st_size == size;
    constexpr size_t Chunk = static_cast<size_t>(ChunkRecords) * RecordSize;
    std::vector<uint8_t> a(Chunk);
    std::vector<uint8_t> b(Chunk);
    for (long long at = 0; same && at < size; at += static_cast<long long>(Chunk)) {
        const size_t want =
            static_cast<size_t>(std::min<long long>(static_cast<long long>(Chunk), size - at));
        FileFailure ignored;
        same = ReadAt(io, in, a.data(), want, at, "", ignored) &&
               ReadAt(io, fd, b.data(), want, at, "", ignored) && std::memcmp(a.data(), b.data(), want) == 0;
    }
    io.Close(fd); // only read
    return same;
}

// The first free name of a dated copy from the time `at` on: a second copy within the same second takes
// the next free second.
bool FreeDatedName(FileIo& io, const std::string& folder, std::time_t at, std::string& target,
                   FileFailure& failure) {
    for (int later = 0;; ++later) {
        target = folder + "/" + DatedCopyName(at + later);
        struct stat taken {};
        if (io.Stat(target.c_str(), &taken) != 0) {
            if (errno == ENOENT) {
                return true;
            }
            failure.Set("cannot look at", target, errno);
            return false;
        }
        if (later == 59) {
            failure.Set("cannot keep a dated copy in", folder, "every name of the next minute is taken");
            return false;
        }
    }
}

// The newest copy (not one named in the future of `name`) when it holds this very state already, else "":
// an older one that does is no copy of the state before this change.
std::string NewestSameCopy(FileIo& io, int in, long long size, const std::string& folder,
                           const std::vector<std::string>& copies, const std::string& name) {
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        if (*it < name) {
            return HoldsSameBytes(io, in, size, folder + "/" + *it) ? *it : std::string();
        }
    }
    return {};
}

} // namespace

bool StageDatedCopy(Database& db, ChangeSet& set, int in, bool asIs, FileFailure& failure, DatedCopy& copy,
                    const std::string& keep, const char* madeBy, std::time_t at) {
    copy = {};
    FileIo& io = db.Io();
    const std::string database = db.PathOf(DatabaseFileName);
    const std::string folder = db.PathOf(DatedFolderName);
    if (!set.MakeFolder(folder, failure)) {
        return false;
    }
    // Only a real folder: a link would put the copies (and their pruning) somewhere else.
    const int folderFd = io.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        const int error = errno;
        failure.Set("cannot keep a dated copy in", folder,
                    error == ENOTDIR || error == ELOOP
                        ? "it is not a folder but a link or a file; move it out of the way"
                        : ErrorText(error));
        return false;
    }
    io.Close(folderFd); // only read
    struct stat st {};
    if (io.Fstat(in, &st) != 0) {
        failure.Set("cannot read", database, errno);
        return false;
    }
    const long long size = asIs ? static_cast<long long>(st.st_size)
                                : std::min<long long>(st.st_size / RecordSize, MaxRecordCount) * RecordSize;
    std::string target;
    if (!FreeDatedName(io, folder, at != 0 ? at : Now(), target, failure)) {
        return false;
    }
    const std::string name = target.substr(folder.size() + 1);
    std::vector<std::string> copies;
    std::vector<std::string> stale;
    DatedCopiesIn(folder, copies, stale);
    copy.name = NewestSameCopy(io, in, size, folder, copies, name);
    if (copy.name.empty()) {
        if (set.StageCopy(in, database, target, failure, asIs) < 0) {
            return false;
        }
        copy.name = name;
        copy.made = true;
        if (madeBy != nullptr) {
            // Only a note for the listing: a file system without extended attributes loses just the word.
            io.Fsetxattr(set.LastStaged(), DatedCopyMadeByName, madeBy, std::strlen(madeBy), 0);
        }
    }

    // The pruning, done once the change is made. The copy of this change counts as the newest, one named
    // with a later time than it (a clock that was ahead, copies from another machine) as older than every
    // other. A file that is no valid copy is neither counted nor removed; one that cannot be read now is
    // counted, as what it was.
    for (const std::string& left : stale) {
        set.Remove(folder + "/" + left); // left by a copy cut short
    }
    std::vector<std::string> present = {copy.name};
    std::vector<std::string> future;
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        if (*it == copy.name) {
            continue;
        }
        const FileCheck check = CheckDatabaseFile(io, folder + "/" + *it);
        if (!check.problem.empty() && !check.unreadable) {
            continue;
        }
        (*it > copy.name ? future : present).push_back(*it);
    }
    present.insert(present.end(), future.begin(), future.end()); // newest first
    for (size_t i = DatedCopiesKept; i < present.size(); ++i) {
        const std::string path = folder + "/" + present[i];
        if (path != keep) {
            set.Remove(path);
        }
    }
    return true;
}

AlsoStage DatedCopyStage(Database& db, const char* madeBy, std::time_t at) {
    return [&db, madeBy, at](ChangeSet& set, int in, FileFailure& failure) {
        DatedCopy dated;
        return StageDatedCopy(db, set, in, false, failure, dated, {}, madeBy, at);
    };
}

std::string PlanDatedCopy(const Database& db, std::time_t& at) {
    at = Now();
    FileIo& io = db.Io();
    const std::string folder = db.PathOf(DatedFolderName);
    FileFailure failure;
    std::string target;
    FileHandle in(io, io.Open(db.PathOf(DatabaseFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!in.Valid() || io.Fstat(in.Get(), &st) != 0 || !FreeDatedName(io, folder, at, target, failure)) {
        return {};
    }
    const std::string name = target.substr(folder.size() + 1);
    std::vector<std::string> copies;
    std::vector<std::string> stale;
    DatedCopiesIn(folder, copies, stale);
    const long long size = std::min<long long>(st.st_size / RecordSize, MaxRecordCount) * RecordSize;
    const std::string same = NewestSameCopy(io, in.Get(), size, folder, copies, name);
    in.Close(db.PathOf(DatabaseFileName), failure);
    return same.empty() ? name : same;
}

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
    FileIo& io = db.Io();
    const std::string database = db.PathOf(DatabaseFileName);
    FileFailure failure;
    ChangeSet set(io, db.Folder());
    DatedCopy copy;
    FileHandle in(io, io.Open(database.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.Valid()) {
        if (errno == ENOENT) {
            return true; // nothing to keep
        }
        failure.Set("cannot open", database, errno);
    } else {
        StageDatedCopy(db, set, in.Get(), false, failure, copy, {}, "exit");
    }
    in.Close(database, failure);
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        failure.Report(db.Ui(), "Keeping a dated copy", "Every older copy");
        return false;
    }
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        ReportUnfinished(db.Ui(),
                         "A dated copy of " + std::string(DatabaseFileName) + " has been kept as " +
                             DatedFolderName + "/" + copy.name,
                         end);
    }
    return true;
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
        file.problem = CheckDatabaseFile(io, file.path).problem;
        if (time != 0) {
            char made[32];
            const ssize_t n = io.Getxattr(file.path.c_str(), DatedCopyMadeByName, made, sizeof made);
            if (n > 0) {
                file.madeBy.assign(made, static_cast<size_t>(n));
            }
        }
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

std::string DateAndTimeText(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return DateText(DateWordOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}), 0) + " " +
           LocalTimeText(time, "%H:%M");
}
