#pragma once

#include "store/datasets.h"

#include <ctime>
#include <string>
#include <vector>

class Database;
class FileFailure;

// Dated copies: every backup, every restore (of the database it replaces) and the end of a run that
// changed the database keep one in Backups/ of the data folder; the newest ten valid ones are kept.
inline constexpr int DatedCopiesKept = 10;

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
// "05 Mar 2024 14:02": a file's time in local time, the date as the reports write it.
std::string DateAndTimeText(std::time_t time);

// The dated copy an operation keeps of the database before it changes anything.
struct DatedCopy {
    std::string name;  // "Milebook-20240305-140211.dbf"; "" when there was no database to keep
    bool made = false; // a new file; false when the newest copy already held the same bytes
};
// Keeps Milebook.dbf, closed and locked, as a new dated copy, flushed with its folder. When the newest
// copy already holds the same bytes, that one is the copy and nothing is made, so that copies of one
// state never push out older ones. A Milebook.dbf whose header could not be read is kept byte for byte.
// No Milebook.dbf at all: nothing to keep. Nothing is removed here: the operation prunes once it has
// succeeded, or takes back its copy when it failed.
bool MakeDatedCopy(Database& db, FileFailure& failure, DatedCopy& copy);
// After the operation succeeded: removes the oldest valid copies beyond the newest ten. The copy just
// made counts as the newest and is never removed, nor is `keep` (the source of a restore). False when a
// copy could not be removed (`failure` says which).
bool PruneDatedCopies(Database& db, const DatedCopy& copy, FileFailure& failure,
                      const std::string& keep = {});
// After the operation failed: removes the copy it made, so that a failed run leaves no copy behind.
void TakeBackDatedCopy(Database& db, const DatedCopy& copy);
