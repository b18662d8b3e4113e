#pragma once

#include "store/datasets.h"
#include "store/replace.h"

#include <ctime>
#include <string>
#include <vector>

class Database;
class ChangeSet;
class FileFailure;

// Dated copies: every backup, every restore, rebuild and import (of the database it replaces) and the end
// of a run that changed the database keep one in Backups/ of the data folder; the newest ten valid ones
// are kept. What made a copy ("backup", "import", ...) goes with the file as an extended attribute, so
// that the folder holds nothing but the copies; a file system without them only loses that word.
inline constexpr const char* DatedCopyMadeByName = "user.milebook.made-by";
inline constexpr int DatedCopiesKept = 10;

// "Milebook-20240305-140211.dbf" for a time, in local time.
std::string DatedCopyName(std::time_t time);
// A time in local time by a strftime format, as the dated copies and their listing show it.
std::string LocalTimeText(std::time_t time, const char* format);
// The clock of the dated copies' names; tests set their own (nullptr: the system clock).
using WallClock = std::time_t (*)();
void SetDatedCopyClock(WallClock clock);

// At the end of a run, with the database closed and its lock still held: keeps a dated copy when the run
// changed the database. A failure is reported (nothing removed). True when nothing failed or the copy was
// kept (what could not be finished is a warning).
bool KeepCopyAtExit(Database& db);

// Milebook.Bak and the dated copies, as `milebook-cli backups` lists them.
struct BackupFile {
    std::string name;      // "Milebook.Bak", "Backups/Milebook-20240305-140211.dbf"
    std::string path;      // the full path
    std::time_t time = 0;  // a dated copy's time from its name; Milebook.Bak's modification time
    long long records = 0; // trip records
    long long size = 0;    // bytes
    std::string problem;   // why it could not be restored; "" when it can
    std::string madeBy;    // "backup", "import", "restore", "rebuild", "merge", "exit"; "" when not known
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
// Stages, in the operation's change set, Milebook.dbf (closed and locked, open as `in`) as a new dated
// copy, and the pruning of the oldest valid copies beyond the newest ten that follows it. When the newest
// copy already holds the same bytes, that one is the copy and nothing is staged, so that copies of one
// state never push out older ones. With `asIs` (a Milebook.dbf whose header could not be read) it is kept
// byte for byte. The copy just made or found counts as the newest and is never pruned, nor is `keep`
// (the source of a restore). Nothing is removed before the change's commit point.
// `madeBy` is noted on a new copy; `at` (0: now) is the time it is named after.
bool StageDatedCopy(Database& db, ChangeSet& set, int in, bool asIs, FileFailure& failure, DatedCopy& copy,
                    const std::string& keep = {}, const char* madeBy = nullptr, std::time_t at = 0);
// The same, for an operation that replaces Milebook.dbf (ReplaceDatabase's alsoStage): `madeBy` as above.
AlsoStage DatedCopyStage(Database& db, const char* madeBy, std::time_t at = 0);
// The copy that StageDatedCopy with time `at` would make or find for Milebook.dbf as it is now, for a
// question that names it before the change is made ("" when the database cannot be read). Sets `at` to
// now.
std::string PlanDatedCopy(const Database& db, std::time_t& at);
