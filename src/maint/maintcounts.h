#pragma once

#include <functional>

// The window's "Old Records", "New Records" and "Garbage" panels.
struct MaintCounts {
    long long oldRecords = 0;
    long long newRecords = 0;
    long long garbage = 0;
};

// Called whenever the counts change, before the next message, so a window can show them at once.
using CountsChanged = std::function<void(const MaintCounts&)>;
// Calls `changed`, when there is one, with the counts.
inline void ShowCounts(const CountsChanged& changed, const MaintCounts& counts) {
    if (changed) {
        changed(counts);
    }
}
