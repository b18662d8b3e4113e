#pragma once

#include "store/fileio.h"
#include "store/records.h"
#include "store/seam.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The files of a data set: the database, its backup, the rebuild's and the import's new file while it is
// written and the file it replaces, kept until the next one; and the folder of the dated copies.
inline constexpr const char* DatabaseFileName = "Milebook.dbf";
inline constexpr const char* BackupFileName = "Milebook.Bak";
inline constexpr const char* RebuildFileName = "Milebook.Tmp";
inline constexpr const char* SavedFileName = "Milebook.Sav";
inline constexpr const char* DatedFolderName = "Backups";
// The intent record of a change of several files (ChangeSet) between its commit point and its end.
inline constexpr const char* IntentFileName = "Milebook.Intent";
// The lock every Milebook takes before it opens the folder's database (Database::TakeLock).
inline constexpr const char* LockFileName = ".Milebook.lock";
// A file is written under its passing name, its own name with this after it, and renamed when complete.
inline constexpr const char* PassingSuffix = ".new";
// Milebook.dbf, .Bak, .Sav, .Tmp, .Intent, the lock file and the passing name of any Milebook file (the dated
// copies are in their folder).
bool IsDataSetFileName(std::string_view name);
inline constexpr const char* HelpFileName = "Tankguide.chm";
// The part of our help page that each window's Help opens: the id of its section.
namespace HelpSection {
inline constexpr const char* Prompt = "prompt";
inline constexpr const char* Main = "main";
inline constexpr const char* Browser = "browser";
inline constexpr const char* Amend = "amend";
inline constexpr const char* Averages = "averages";
inline constexpr const char* Settings = "settings";
inline constexpr const char* Trends = "trends";
} // namespace HelpSection

// The records of a file that hold data: all `fileRecords`, except the all-zero records at its end. A
// power cut during an add can leave those, behind the header's count or even counted by it where the
// header reached the disk and the record did not: the file's new length reached the disk, its data did
// not. No add or import ever writes an all-zero record (a fill-up has its date), so none of them is a
// fill-up. `isZero(n)` tells whether record n is all zero bytes (false when unreadable). (One with data
// behind it is read as a record; `check` reports it as damage.)
long long UsedRecords(long long fileRecords, const std::function<bool(long long)>& isZero);
bool IsAllZero(const uint8_t* data, size_t size);

// The message when no program could be started to show the help page at path.
std::string HelpNotOpenedText(const std::string& path);

// Why `folder` (as the user named it) cannot be a data folder: "the data folder NAME does not exist",
// "... is not a folder", "... cannot be used: <reason>"; "" when it is a folder. Every program
// refuses such a folder before it opens anything, so no command reports it as a missing database.
std::string DataFolderProblem(const std::string& folder);

// The access layer: the one owner of the open database file, the in-memory header, the shared record
// buffer and the flags. Made once by main() (tests make their own) and handed to every window.
// Every failure of a positioning, transfer, create or close is reported by CheckIo through the seam.
class Database {
public:
    Database(std::string folder, Seam& seam);
    ~Database(); // releases the file without writing: only CloseDatabase writes record 0
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    HeaderRecord Header;     // record 0; Header.RecordCount() is the record count while the file is open
    TripRecord RecordBuffer; // the shared record buffer
    bool IoOk = true;
    bool CreateDeclined = false;
    bool ChangedFlag = false;
    // The run has said that replacing Milebook.dbf separates it from its other hard links.
    bool SeparatedNamesTold = false;

    // Opens Milebook.dbf for reading and writing, offering to create it when it does not exist. The
    // folder's lock is taken first and kept until CloseDatabase. A file that exists but cannot be opened
    // (no permission, not a file, in use by another Milebook) or whose header cannot be read whole is
    // reported and left alone; the database then stays closed.
    void OpenDatabase();
    // Opens the database again after an operation that replaced or copied files, as OpenDatabase does;
    // when it cannot be opened the one message says both: `done` (what the operation did: "Milebook.dbf
    // has been rebuilt") and why the file could not be opened again. False then.
    bool Reopen(const std::string& done);
    // The same after a change that is made (past its commit point): that it cannot be opened is a
    // warning, since the change stays made.
    bool ReopenAfterChange(const std::string& done);
    // For commands that only read: opens Milebook.dbf read-only (a 0444 file or a read-only mount will
    // do) and never writes anything; every write is refused as a file error. A writer holding the lock
    // does not stop it: LockedByOther() then says so. False (reported) when the file cannot be read.
    bool OpenForReading();
    bool IsReadOnly() const { return readOnly_; }
    bool LockedByOther() const { return lockedByOther_; }
    // Saves the header (SaveHeader) and closes the file (a read-only one is only closed). Does nothing
    // when the file is not open. The lock goes with it unless a LockHold keeps it.
    void CloseDatabase();
    // Writes Header as record 0 and flushes it, the file staying open, unless the file holds that very
    // header already. The records written before are flushed first, so that no header on the disk counts
    // a record that is not there. False (reported) when a step failed.
    bool SaveHeader();
    // Closes the file without writing anything; false (reported) when the close failed.
    bool CloseFile();
    // Takes an appended record n (the last) back off the end, after a later step of its add failed:
    // the file is cut to n records, flushed, and `header` (as it was before the add) written back.
    // Yes when the record is off the file (the header's write is then only tidying); No when the file
    // could not be cut: the record stays, and the next open counts it; InDoubt when the cut could not
    // be flushed. Nothing is reported: the caller says which.
    enum class TakenBack { Yes, No, InDoubt };
    TakenBack TakeBackRecord(int n, const HeaderRecord& header);
    // Whether every trip record written has been flushed (an add's record before its header).
    bool RecordsFlushed() const { return !unflushedRecords_; }
    // The error of the last transfer reported as failed (0: none yet).
    int LastError() const { return lastError_; }
    // Creates a new database holding the default header and leaves it closed. Never replaces a file.
    // False when it failed (reported, and the file it made removed): no database was created.
    bool CreateDatabase();
    void ReadRecord(int n, RecordBytes& buffer);
    void WriteRecord(int n, const RecordBytes& buffer);
    // The new record's number, or 0 when nothing was appended (the file is full, or the write failed and
    // was reported; the file is then as it was).
    int AppendRecord(const RecordBytes& buffer);
    int LastRecordNumber() const;
    void CheckIo(int n);

    // Sequential scan from record n to the end of the file, through a read buffer; no error reports.
    void SeekRecord(int n);
    // False when nothing was read: at the end, or after a read failure (ScanError() then tells which;
    // the scan is then at its end).
    bool ReadNextRecord(RecordBytes& buffer);
    bool AtEndOfFile() const;
    int ScanError() const { return scanError_; }

    // Opens Tankguide.chm of the data folder when there is one, else our own help page at `section`.
    void ShowHelp(const std::string& section = {});

    bool IsOpen() const { return fd_ >= 0; }
    // The last open found Milebook.dbf shorter than one header record: it was reported and not opened,
    // and only a restore may replace it. (A header that could not be read for an error of the disk is
    // reported too, but is no sign of damage: nothing may replace that file.)
    bool HeaderDamaged() const { return headerDamaged_; }
    // Whole records of the file behind the last one a database can hold (record 65534): never read,
    // listed or copied; reported at open.
    long long RecordsBeyondLimit() const { return recordsBeyondLimit_; }
    // The open descriptor, for a check that reads the file as it is on disk; -1 when closed.
    int Descriptor() const { return fd_; }

    // True once this run has written a trip record, or record 0 with settings other than those it was
    // opened with (the last-backup date and the current record do not count).
    bool WroteChanges() const { return wroteChanges_; }
    // For a change made by replacing the whole file (an import, a rebuild) rather than through
    // WriteRecord.
    void NoteChanges() { wroteChanges_ = true; }

    // Every file operation goes through this; the process-wide one unless one was installed here.
    FileIo& Io() const { return io_ != nullptr ? *io_ : ProcessFileIo(); }
    void SetFileIo(FileIo* io) { io_ = io; }

    // Keeps the folder's lock from its making until its end, even across CloseDatabase and OpenDatabase,
    // so that nothing else can open Milebook.dbf while it is being replaced. Takes the lock when the
    // database does not hold it yet (reported through the seam when refused: Held() is then false).
    class LockHold {
    public:
        explicit LockHold(Database& db);
        ~LockHold();
        LockHold(const LockHold&) = delete;
        LockHold& operator=(const LockHold&) = delete;
        bool Held() const { return held_; }

    private:
        Database& db_;
        bool held_ = false;
    };
    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& fileName) const;
    Seam& Ui() { return seam_; }
    // Opened by ShowHelp when the folder holds no Tankguide.chm (our own help page).
    void SetHelpFallback(std::string path) { helpFallback_ = std::move(path); }

private:
    void Fail(int error);
    bool ReopenSaying(const std::string& done, bool asNotice);
    // An open that failed: shown as `text`, or while Reopen runs kept as `reason` for its message.
    void OpenFailed(const std::string& text, const std::string& reason);
    // Takes the lock on the data folder (exclusive); reports a refusal. True when held.
    bool TakeLock();
    // The lock file (made by a writer: `created`), or the folder where there can be none (`isFile`
    // false); -1 with `error` set.
    int OpenLock(bool writer, bool& isFile, bool& created, int& error);
    // The locked `fd` is the file the folder's lock file names (not one a writer has just removed).
    bool StillTheLockFile(int fd);
    void ReleaseLock();
    // Finishes a change of several files that an earlier run made but could not finish (its intent
    // record), before anything else is opened; false (reported) when it still cannot be finished.
    bool FinishPending();
    void ReleaseLockIfIdle();
    // Reads record 0 and the record count of a file just opened as fd; false (reported, fd closed and
    // the database left closed) when the header cannot be read whole.
    bool LoadHeader(int fd);
    bool TransferOut(int fd, const uint8_t* data, long long offset);

    std::string folder_;
    Seam& seam_;
    std::string helpFallback_;
    FileIo* io_ = nullptr;
    int fd_ = -1;
    int lockFd_ = -1; // the lock file (or the data folder), flocked
    bool lockIsFile_ = false;
    int lockHolds_ = 0;
    bool readOnly_ = false;
    bool lockedByOther_ = false;
    bool headerDamaged_ = false;
    bool wroteChanges_ = false;
    HeaderRecord openedHeader_;
    HeaderRecord diskHeader_; // record 0 as the file holds it, as far as this run knows
    std::string* reopenReason_ = nullptr;
    long long recordsBeyondLimit_ = 0;
    long long usedLimit_ = 0;       // records in use: behind it only all-zero records of a cut-short add
    bool unflushedRecords_ = false; // trip records written since the last flush
    int lastError_ = 0;
    bool unflushedHeader_ = false; // record 0 written (by WriteRecord) since the last flush
    bool wroteThisOpen_ = false;   // anything written through the open descriptor
    int pendingError_ = 0;
    long long position_ = 0;    // record number of the next sequential transfer
    long long fileRecords_ = 0; // whole records in the file, at most MaxRecordCount
    std::vector<uint8_t> scan_;
    long long scanFirst_ = 0;
    long long scanCount_ = 0;
    int scanError_ = 0;
};
