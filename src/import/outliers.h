#pragma once

#include "import/importcore.h"

// The economy of the rows to add, and the rows whose economy stands out.

// The row's miles per (UK) gallon.
double MpgOf(const ImportRows& rows, size_t i);

// Notes the median mpg of the valid rows (when there are three or more) and each valid row whose mpg lies
// beyond three times or a third of it.
void FindOutliers(ImportPlan& plan);
