#pragma once

#include "import/columns.h"
#include "import/csvread.h"
#include "import/importcore.h"

#include <vector>

// The vehicles of a file that names one in each row.

// Counts the rows of each vehicle the file names and keeps only those of one: the vehicle the options
// name, or the file's only one. False with the plan's fileError (and its question when the file holds
// several and the options name none) when no vehicle can be taken, or when the options name a vehicle and
// the file names none.
bool TakeOneVehicle(const ColumnMap& map, const ImportOptions& options, std::vector<const CsvRow*>& rows,
                    ImportPlan& plan);
