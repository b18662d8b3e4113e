#pragma once

#include "import/columns.h"
#include "import/csvread.h"
#include "import/importcore.h"

#include <vector>

// Turning a file's rows into fill-ups: the order of the rows, the distances from the readings, the units
// only the economy column proves, and the partial and missed fill-ups. Each row's own figures are read in
// rawrows.

// Reads, checks and orders every row (the first included) into the plan's rows, merging partial
// fill-ups and marking those after a missed one. Sets fileError with the question when the units are
// left open.
void ReadFillUps(const std::vector<const CsvRow*>& rows, const ColumnMap& map, const ImportOptions& options,
                 ImportPlan& plan);
