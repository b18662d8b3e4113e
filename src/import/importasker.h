#pragma once

#include "import/importcore.h"

#include <functional>

// A window's answer to what an import's plan leaves open (ImportPlan::question), for an import that is
// planned elsewhere but asks its questions the way the backup window does.
enum class ImportAnswer {
    Answered,  // `options` now holds the answer: plan again
    Cancelled, // import nothing, and say nothing more
    NotAsked,  // no answer settles it (or it was asked already): the plan's fileError is the refusal
};
using ImportQuestionAsker = std::function<ImportAnswer(const ImportPlan& plan, ImportOptions& options)>;
// The column dialog opened from a summary, on a plan that was read: false when it was cancelled, else
// the columns chosen are in `options` and the file is to be planned again.
using ImportColumnsChanger = std::function<bool(const ImportPlan& plan, ImportOptions& options)>;
