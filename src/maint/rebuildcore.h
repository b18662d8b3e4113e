#pragma once

#include "maint/maintcounts.h"
#include "store/records.h"

#include <cstdint>
#include <vector>

class Database;
class Seam;

// "Rebuild Database ?.", then, when garbage is to be deleted, "Do you want to delete records ?."; a "No"
// to the second clears deleteGarbage (the rebuild then only sorts). False when the rebuild is called off.
bool ConfirmRebuild(Seam& seam, bool& deleteGarbage);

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
