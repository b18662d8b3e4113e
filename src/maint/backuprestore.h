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
// No operation ever leaves the folder without a complete Milebook.dbf: every new file is written under
// another name, flushed to the device, and only then renamed over the one it replaces (and the folder
// flushed). A file error is reported, stops the operation before anything is replaced, and is never
// followed by the success message.

// The first questions of the three buttons: true unless the answer is "No".
bool ConfirmBackup(Seam& seam);
bool ConfirmRestore(Seam& seam);

// The last step of a command that ends with its backup or restore (the command line closes the file):
// it runs before the oldest dated copies are pruned, so that a command that fails prunes none. False
// when it failed (and reported it).
using FinishStep = std::function<bool()>;

// Copies Milebook.dbf to Milebook.Bak and, after reopening, sets Header's LastBackupDate to today (in
// memory only), runs `finish` and prunes the dated copies. True when all that was done.
bool MakeBackupFile(Database& db, MaintCounts& counts, const CountsChanged& changed = {},
                    const FinishStep& finish = {});

// Puts Milebook.Bak back as Milebook.dbf, after checking that it exists and asking a second time.
// Header's LastBackupDate keeps the value it had before. True when the database was restored.
bool RestoreBackup(Database& db, MaintCounts& counts, const CountsChanged& changed = {});

// RestoreBackup from another copy (a dated copy, a file the user names): the same checks, note and
// question.
bool RestoreCopy(Database& db, const std::string& source, MaintCounts& counts,
                 const CountsChanged& changed = {}, const FinishStep& finish = {});

// Puts a copy of `source` in place of Milebook.dbf, after checking that it is a database. Works on a
// database that is open, or that was not opened because its header is damaged.
bool RestoreFrom(Database& db, const std::string& source, MaintCounts& counts,
                 const CountsChanged& changed = {}, const FinishStep& finish = {});

// What a restore of `source` would replace it with, for the restore question: "Milebook.Bak of
// 05 Mar 2024 14:02 holds 120 records; Milebook.dbf of ... holds 131." and a line on the copy kept.
std::string RestoreComparison(const Database& db, const std::string& source);
