#pragma once

#include "maint/rebuildcore.h"

#include <utility>
#include <vector>

// The rebuild's first order: passes of neighbour exchanges on a strictly smaller date until a pass
// exchanges nothing. Quadratic; kept to check SortRebuildIndex against and to time it.
inline void ExchangeSortRebuildIndex(std::vector<RebuildEntry>& index) {
    if (index.size() < 2) {
        return;
    }
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (size_t i = 0; i + 1 < index.size(); ++i) {
            if (index[i + 1].date < index[i].date) {
                std::swap(index[i], index[i + 1]);
                exchanged = true;
            }
        }
    }
}
