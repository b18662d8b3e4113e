#pragma once

#include "store/fileio.h"
#include "store/records.h"

#include <string>
#include <vector>

// What makes a file a database: one rule for the restore, the dated copies and `check`. A database is a
// regular file of whole 256-byte records, at least the header and at most 65535 records, whose header
// texts fit their fields, whose numbers are finite and whose last-backup date is a day or no date.

// The findings on a file's length ("file: ..."); none when it can be a database.
std::vector<std::string> FileLengthFindings(long long bytes);
// The findings on record 0 ("record 0: ..."); none when it is a database's header.
std::vector<std::string> HeaderFindings(const HeaderRecord& header);

// Whether a file is a database that may be restored, and why not.
struct FileCheck {
    std::string problem; // "" when the file is a database
    // The file could not be read (no permission, an I/O error): nothing is known of its bytes.
    bool unreadable = false;
};
// Opens the file, checks it and closes it again.
FileCheck CheckDatabaseFile(FileIo& io, const std::string& path);
// The same of a file open as `fd` (left open).
FileCheck CheckDatabaseFileAt(FileIo& io, int fd);

// What a look at a database file found.
struct DamageReport {
    // Every sign of damage: a length that is not a whole number of records, a text length beyond its
    // field, a number that is not finite, an impossible date, a header count above what the file holds,
    // an all-zero record behind the count with records of data behind it. Empty: the file is sound.
    std::vector<std::string> damage;
    // What is not damage: a header count behind the file, as an add that was stopped before it wrote the
    // header leaves it (the next write puts it right), and all-zero records at the end behind the count,
    // which a power cut during an add can leave (never read).
    std::vector<std::string> notes;
};
// Reads the open database file `fd` as it is on disk, up to the last record a database can hold.
DamageReport FindDamage(FileIo& io, int fd);
