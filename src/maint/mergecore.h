#pragma once

#include "store/records.h"

#include <functional>
#include <string>
#include <vector>

class Database;

// Merging a conflict copy of the log (or any other copy of it) into the log: the fill-ups the copy holds
// and the log lacks are added, all or none, as one change with a dated copy of the log as it was. Two
// fill-ups are the same one by the import's rule (DuplicateKey: date, distance, fuel, cost). Plain C++,
// shared by the command line and the window.

// A fill-up the two sides hold differently: the copy's record, and the log's records of that date that
// the copy does not hold. Left to the user.
struct ChangedFillUp {
    TripRecord copy;
    std::vector<TripRecord> log;
};

struct MergePlan {
    std::string file;      // the copy, as named
    std::string fileError; // the copy cannot be merged (not a database, damaged, unreadable, the log itself)
    // Settings and the vehicle name that differ, one line each (stored texts escaped): reported, never
    // merged.
    std::vector<std::string> differences;
    std::vector<TripRecord> added;      // the copy's fill-ups the log lacks, in date order
    std::vector<ChangedFillUp> changed; // same date, other figures: listed, not added
    long long held = 0;                 // the copy's fill-ups the log holds already
    long long logRecords = 0;           // the log's trip records the plan was made against
    bool tooMany = false;               // the log would pass 65534 trip records

    bool Refused() const { return !fileError.empty() || tooMany; }
};

// Reads the open database's records and the copy at `file`, and plans the merge. A copy that is not a
// sound database sets fileError.
MergePlan PlanMerge(Database& db, const std::string& file);

// What the merge does, for the dry run and before the write: the fill-ups to add, the ones changed on
// one side, the differing settings. UTF-8, stored texts escaped, lines ended by \n.
std::string MergeSummary(const MergePlan& plan);

// Writes a plan that is not refused: the log's records with the added ones among them in date order
// (each added record placed after the log's records of its date and before the first later one, as a
// rebuild orders; the log's own order is kept), through a new Milebook.dbf in place of the old (kept as
// Milebook.Sav) and a dated copy of the log as it was, one change. A failure before its commit point is
// reported and changes nothing (false); after it the fill-ups are merged (true). Nothing to add writes
// nothing. `finish` runs before the success message, as for the import.
bool WriteMerge(Database& db, const MergePlan& plan, const std::function<bool()>& finish = {});

// Moves a merged copy beside the log into Backups/ under its own name (a number added when the name is
// taken), as one change through the store. True when moved; a failure is reported.
bool MoveIntoBackups(Database& db, const std::string& path, std::string& movedAs);

// At the window's start: for each conflict copy beside the log (FindConflictCopies), asks whether to
// merge it, merges it on a Yes, then offers to move it into Backups/; a copy that holds nothing new is
// only offered the move, one that cannot be merged is named. A No leaves the copy for the next start.
// True when the log was changed.
bool OfferConflictMerges(Database& db);
