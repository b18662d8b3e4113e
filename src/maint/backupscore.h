#pragma once

#include "store/records.h"
#include "store/replace.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class Database;
class FileIo;
class Seam;

// Backup, restore and rebuild of Milebook.dbf, without the window. Each operation closes the database,
// works on the files directly and reopens it; it reports through the seam only.
//
// No operation ever leaves the folder without a complete Milebook.dbf: every new file is written under
// another name, flushed to the device, and only then renamed over the one it replaces (and the folder
// flushed). A file error is reported, stops the operation before anything is replaced, and is never
// followed by the success message.

inline constexpr const char* BackupFileName = "Milebook.Bak";

// Dated copies: every backup, every restore (of the database it replaces) and the end of a run that
// changed the database keep one in Backups/ of the data folder; the newest ten are kept.
inline constexpr const char* DatedFolderName = "Backups";
inline constexpr int DatedCopiesKept = 10;

// The window's "Old Records", "New Records" and "Garbage" panels.
struct MaintCounts {
    long long oldRecords = 0;
    long long newRecords = 0;
    long long garbage = 0;
};

// Called whenever the counts change, before the next message, so a window can show them at once.
using CountsChanged = std::function<void(const MaintCounts&)>;

// The first questions of the three buttons: true unless the answer is "No".
bool ConfirmBackup(Seam& seam);
bool ConfirmRestore(Seam& seam);
// "Rebuild Database ?.", then, when garbage is to be deleted, "Do you want to delete records ?."; a "No"
// to the second clears deleteGarbage (the rebuild then only sorts). False when the rebuild is called off.
bool ConfirmRebuild(Seam& seam, bool& deleteGarbage);

// Copies Milebook.dbf to Milebook.Bak and, after reopening, sets Header's LastBackupDate to today (in
// memory only). True when the backup was made.
bool MakeBackupFile(Database& db, MaintCounts& counts, const CountsChanged& changed = {});

// Puts Milebook.Bak back as Milebook.dbf, after checking that it exists and asking a second time.
// Header's LastBackupDate keeps the value it had before. True when the database was restored.
bool RestoreBackup(Database& db, MaintCounts& counts, const CountsChanged& changed = {});

// RestoreBackup from another copy (a dated copy, a file the user names): the same checks, note and
// question.
bool RestoreCopy(Database& db, const std::string& source, MaintCounts& counts,
                 const CountsChanged& changed = {});

// Puts a copy of `source` in place of Milebook.dbf, after checking that it is a database. Works on a
// database that is open, or that was not opened because its header is damaged.
bool RestoreFrom(Database& db, const std::string& source, MaintCounts& counts,
                 const CountsChanged& changed = {});

// Why a file cannot be restored as Milebook.dbf, or "" when it can: it must be a regular file of whole
// 256-byte records, at least a header and at most 65535 records, whose header texts fit their fields
// and whose numbers are finite.
std::string DatabaseFileProblem(FileIo& io, const std::string& path);
// The same of a file open as `fd`.
std::string DatabaseFileProblemAt(FileIo& io, int fd);

// "Milebook-20240305-140211.dbf" for a time, in local time.
std::string DatedCopyName(std::time_t time);
// A time in local time by a strftime format, as the dated copies and their listing show it.
std::string LocalTimeText(std::time_t time, const char* format);
// The clock of the dated copies' names; tests set their own (nullptr: the system clock).
using WallClock = std::time_t (*)();
void SetDatedCopyClock(WallClock clock);

// At the end of a run, with the database closed and its lock still held: keeps a dated copy when the run
// changed the database. A failure is reported (nothing removed). True when nothing failed.
bool KeepCopyAtExit(Database& db);

// Milebook.Bak and the dated copies, as `milebook-cli backups` lists them.
struct BackupFile {
    std::string name;      // "Milebook.Bak", "Backups/Milebook-20240305-140211.dbf"
    std::string path;      // the full path
    std::time_t time = 0;  // a dated copy's time from its name; Milebook.Bak's modification time
    long long records = 0; // trip records
    long long size = 0;    // bytes
    std::string problem;   // why it could not be restored; "" when it can
};
// Milebook.Bak first when it exists, then the dated copies, newest first.
std::vector<BackupFile> ListBackupFiles(const Database& db);
// What a restore of `source` would replace it with, for the restore question: "Milebook.Bak of
// 05 Mar 2024 14:02 holds 120 records; Milebook.dbf of ... holds 131." and a line on the copy kept.
std::string RestoreComparison(const Database& db, const std::string& source);

// Rewrites Milebook.dbf with its trip records in order of EntryDate (records of one date in their old
// order), dropping the garbage records when asked; the old file is kept as Milebook.Sav. Sets
// Header's CurrentRecord to 1. True when the new file is in place.
bool RebuildData(Database& db, bool deleteGarbage, MaintCounts& counts, const CountsChanged& changed = {});

// One kept record of a rebuild: its date and its number in the old file.
struct RebuildEntry {
    DateWord date = 0;
    uint32_t record = 0;
    bool operator==(const RebuildEntry&) const = default;
};

// Orders by date, records of one date in their old order: the order of the exchange sort below, in
// O(n log n).
void SortRebuildIndex(std::vector<RebuildEntry>& index);
// Passes of neighbour exchanges on a strictly smaller date until a pass exchanges nothing. Quadratic;
// kept to check SortRebuildIndex against and to time.
void ExchangeSortRebuildIndex(std::vector<RebuildEntry>& index);
