#pragma once

#include "store/datasets.h"
#include "store/fileio.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

class Database;
class Seam;
struct ChangeEnd;

// The replacement of whole files in the data folder, as the rebuild, the import, the backup and the
// restore do it: every new file is written under another name, flushed to the device, and only then
// renamed over the one it replaces (and the folder flushed). A file error is reported, stops the
// operation before anything is replaced, and is never followed by the success message.

// Called with a short name before each file step of the replacing operations (open, write, flush,
// rename, ...). Lets the crash test stop a run at a chosen step; nothing else installs one.
using CrashTestHook = void (*)(const char* step);
void SetCrashTestHook(CrashTestHook hook);
void CrashTestPoint(const char* name);

inline constexpr long long ChunkRecords = 256; // records moved per read or write

// The first file error of an operation; later ones follow from it and are not reported.
class FileFailure {
public:
    bool Failed() const { return !text_.empty(); }
    // "cannot write PATH: No space left on device."
    const std::string& Reason() const { return text_; }
    void Set(const std::string& what, const std::string& path, const std::string& reason);
    void Set(const std::string& what, const std::string& path, int error);
    // The failure came after `what` took its new name: the report says so, in place of "left as it was"
    // when `what` is the file the operation replaces.
    void SetInPlace(const std::string& what, bool replacesKept = true);
    // "<operation> failed: <reason>" and what became of `kept`.
    std::string Text(const std::string& operation, const std::string& kept) const;
    void Report(Seam& seam, const std::string& operation, const std::string& kept) const;

private:
    std::string text_;
    std::string inPlace_;
    bool replacesKept_ = true;
};

// A file descriptor that is closed, without a report, when the operation gives up on it.
class FileHandle {
public:
    FileHandle(FileIo& io, int fd) : io_(io), fd_(fd) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes and reports a failure: a close can be where a delayed write error shows.
    void Close(const std::string& path, FileFailure& failure);

private:
    FileIo& io_;
    int fd_ = -1;
};

int OpenForReading(FileIo& io, const std::string& path, FileFailure& failure);
// A new, empty file. Whatever held the name before is removed first, so nothing is written through an
// old link. It gets the permissions of the file it is made from.
int CreateFresh(FileIo& io, const std::string& path, mode_t mode, FileFailure& failure);
// Whole records only: a partial record at the end of a file does not count (as when the file is opened).
long long WholeRecords(FileIo& io, int fd, mode_t& mode, const std::string& path, FileFailure& failure);
bool ReadAt(FileIo& io, int fd, uint8_t* data, size_t size, long long offset, const std::string& path,
            FileFailure& failure);
bool WriteOut(FileIo& io, int fd, const uint8_t* data, size_t size, const std::string& path,
              FileFailure& failure);
bool Flush(FileIo& io, int fd, const std::string& path, FileFailure& failure);
// Flushes a folder, so that the names renamed or made in it last: 0, or the error. A file system that
// cannot flush folders at all (EINVAL) has nothing to flush.
int SyncFolder(FileIo& io, const std::string& folder);
// Makes the new names in a folder durable (SyncFolder). A folder that cannot be flushed is a failure:
// whatever was renamed into it, `inPlace`, may not survive a power cut, and the report says so.
bool FlushFolderAt(FileIo& io, const std::string& folder, FileFailure& failure, const std::string& inPlace,
                   bool replacesKept = true);
bool FlushFolder(const Database& db, FileFailure& failure, const std::string& inPlace);
// Copies the whole records of `from` to a new file `to`, flushed and closed. The number of records
// copied, or -1 after a failure (and `to` removed).
long long CopyRecords(FileIo& io, const std::string& from, const std::string& to, FileFailure& failure);
// The same from a file already open as `in` (left open). With `asIs`, every byte is copied, a partial
// record too (a damaged file kept as it is); the result is then the number of bytes.
long long CopyFrom(FileIo& io, int in, const std::string& from, const std::string& to, FileFailure& failure,
                   bool asIs = false);
// A whole file put in place of `target` (an export, a picture: any file outside the data set), the
// database's way: created exclusively under a fresh name beside it (never through a link), written,
// flushed, renamed over the target and the folder flushed, every call through `io`. A target that is a
// symbolic link keeps the link; the file it names is replaced. An unfinished file is removed on
// destruction.
class ReplacementFile {
public:
    explicit ReplacementFile(FileIo& io) : io_(io) {}
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the fresh file for `target`: 0 or the error.
    int Create(const std::string& target);
    int Fd() const { return fd_; }
    // Appends bytes: 0 or the error.
    int Write(std::string_view bytes);
    // Flushes and closes the file, renames it over the target and flushes the folder: 0 or the error.
    // The fresh file is removed on failure; after a failed folder flush the file is in place (Placed)
    // but may not survive a power cut.
    int Commit();
    bool Placed() const { return placed_; }
    // Closes and removes the fresh file.
    void Abandon();

private:
    FileIo& io_;
    int fd_ = -1;
    bool placed_ = false;
    std::string fresh_;
    std::string final_; // the target, or the file a link at the target names
};

// Puts a complete, flushed file in place of another in one step, and flushes the folder. False when the
// rename failed (`from` removed) or the folder flush failed (`to` in place, and the failure says so).
bool Replace(const Database& db, const std::string& from, const std::string& to, FileFailure& failure);
// Removes the files `prefix`PID-SERIAL in `folder` that an ended run of that process number left (a disk
// that failed kept it from removing them); those of a running process stay.
void RemoveStaleFresh(FileIo& io, const std::string& folder, const std::string& prefix);
// A copy made under a passing name that only becomes `target` when it is complete.
std::string PassingName(const std::string& target);

// Closes the database for an operation that replaces files; a LockHold keeps the lock. False when the
// closing write of record 0 failed (reported): the database is then open again and nothing may go on.
// `replacesLog`: the operation replaces Milebook.dbf itself, which separates it from any other name it
// has (said once a run).
bool CloseForMaintenance(Database& db, bool replacesLog = true);
// Says, once a run, that Milebook.dbf has other names that a replacement leaves with the old file.
void NoteSeparatedNames(Database& db);
// A replacement planned from the log's records whose log has changed since (another record added):
// "<what> failed: ... changed after it was read", shown as an error; false.
bool LogChangedSinceRead(Database& db, const std::string& what);
// Under a LockHold: the log still holds the `planned` records its change was worked out from (else
// said, as above) and is closed for the replacement. False when it may not go on (said).
bool ReadyToReplace(Database& db, long long planned, const std::string& what);

// Writing a whole new Milebook.dbf, as the rebuild and the import do: the old file is read, `build`
// writes the new file's records (record 0 first) through `put` into a file staged beside Milebook.dbf;
// then one change (ChangeSet) puts it in place and keeps the old file as Milebook.Sav. A new file in place
// counts as a change of this run (Database::WroteChanges). The database must be closed; the caller
// reopens it. Trailing all-zero records behind the count of the old header are an add that was cut short
// (see UsedRecords) and are not part of the old file.
struct OldDatabase {
    const uint8_t* data = nullptr; // the old file's whole records, record 0 first
    long long records = 0;         // at least 1
};
// Writes whole records; false after a failure, which ends the build.
using PutRecords = std::function<bool(const uint8_t* data, long long records)>;
enum class ReplaceEnd {
    Done,
    Failed,          // reported with `operation` as "<operation> failed: ..."; nothing was replaced
    KeepFailed,      // Milebook.Sav could not be made; nothing was replaced
    DoneWithWarning, // the new file is in place (the change is made); `change` says what is left (for
                     // the next open of the folder). Not reported: the caller says what was made.
};
// The same, staged in `set` for the caller to commit (a change of several data folders): false when a
// step failed (`failure` says which, `keepFailed` set when it was Milebook.Sav's); nothing is reported.
// `alsoStage`, when given, stages more files into the same change before its commit point (a dated copy
// of the old file, open as `in`); false after a failure, which ends the replacement.
class ChangeSet;
using AlsoStage = std::function<bool(ChangeSet& set, int in, FileFailure& failure)>;
bool StageReplacement(Database& db, ChangeSet& set, const char* operation,
                      const std::function<bool(const OldDatabase& old, const PutRecords& put)>& build,
                      FileFailure& failure, bool* keepFailed = nullptr, const AlsoStage& alsoStage = {});
ReplaceEnd ReplaceDatabase(Database& db, const char* operation,
                           const std::function<bool(const OldDatabase& old, const PutRecords& put)>& build,
                           ChangeEnd& change, const AlsoStage& alsoStage = {});
