#pragma once

#include "maint/datedcopies.h"
#include "maint/maintcounts.h"
#include "maint/rebuildcore.h"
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

// Backup and restore of Milebook.dbf, without the window (the rebuild and the dated copies have files of
// their own, included here for the window and the command line). Each operation closes the database,
// works on the files directly and reopens it; it reports through the seam only.
//
// Each operation is one change of several files (ChangeSet): a file error before its commit point is
// reported, changes nothing and is never followed by the success message; after it the change is made,
// and what could not be finished is a warning (the next open finishes it).

// The first questions of the three buttons: true unless the answer is "No".
bool ConfirmBackup(Seam& seam);
bool ConfirmRestore(Seam& seam);

// Copies Milebook.dbf to Milebook.Bak, keeps a dated copy and prunes the oldest, and sets the log's
// LastBackupDate to today: one change (ChangeSet), whose commit point is its intent record. True when the
// change is made (what could not be finished then is a warning, done by the next open).
bool MakeBackupFile(Database& db, MaintCounts& counts, const CountsChanged& changed = {});

// Puts Milebook.Bak back as Milebook.dbf, after checking that it exists and asking a second time.
// The restored file keeps the LastBackupDate the database had. True when the database was restored (the
// change made, as for the backup).
bool RestoreBackup(Database& db, MaintCounts& counts, const CountsChanged& changed = {});

// RestoreBackup from another copy (a dated copy, a file the user names): the same checks, note and
// question.
bool RestoreCopy(Database& db, const std::string& source, MaintCounts& counts,
                 const CountsChanged& changed = {});

// Puts a copy of `source` in place of Milebook.dbf, after checking that it is a database. Works on a
// database that is open, or that was not opened because its header is damaged.
bool RestoreFrom(Database& db, const std::string& source, MaintCounts& counts,
                 const CountsChanged& changed = {});

// What a restore of `source` would replace it with, for the restore question: "Milebook.Bak of
// 05 Mar 2024 14:02 holds 120 records; Milebook.dbf of ... holds 131." and a line on the copy kept.
std::string RestoreComparison(const Database& db, const std::string& source);
