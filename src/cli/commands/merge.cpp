// milebook-cli merge: adds the fill-ups of a conflict copy (or another copy of the log) that the log
// lacks, all or none.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "maint/mergecore.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Plans the merge of another copy into the open log, shows the plan, then writes it if nothing
// stands in the way. A file error ends the run at once, while too many records, a dry run or an
// empty plan skip WriteMerge but still reach the final close. RegisterMerge binds the file name
// and the flag to shared arguments, which the action reads when the command runs.
int CmdMerge(Database& db, ConsoleSeam& seam, const std::string& file, bool dryRun) {
    // A dry run only reads: read-only, without the writer's lock, and nothing written at its close.
    if (dryRun ? !OpenReader(db) : !OpenWriter(db)) {
        return 1;
    }
    const MergePlan plan = PlanMerge(db, file);
    if (!plan.fileError.empty()) {
        std::fprintf(stderr, "milebook-cli: %s: %s; nothing merged\n", EscapedText(file).c_str(),
                     ControlsShown(plan.fileError).c_str());
        db.CloseFile();
        return 1;
    }
    std::fputs(ControlsShown(MergeSummary(plan), true).c_str(), stdout);
    std::fflush(stdout);
    int status = 0;
    // Tested before the dry run, so a dry run that would overfill the log also ends with status 1.
    if (plan.tooMany) {
        std::fprintf(stderr, "milebook-cli: nothing merged: the database would pass 65535 records\n");
        status = 1;
    } else if (dryRun) {
        std::printf("Dry run: nothing written.\n");
    } else if (plan.added.empty()) {
        std::printf("No fill-ups to merge.\n");
    } else if (!WriteMerge(db, plan, [&db] { return db.CloseFile(); })) {
        status = 1;
    }
    // Closed on a line of its own: inside the && chain below, a status of 1 would skip the call.
    const bool closed = db.CloseFile();
    return status == 0 && closed && !seam.failed ? 0 : 1;
}

} // namespace

void RegisterMerge(CLI::App& app, CliContext& ctx) {
    struct MergeArgs {
        std::string file;
        bool dryRun = false;
    };
    auto args = std::make_shared<MergeArgs>();
    CLI::App* command =
        AddCommand(app, ctx, "merge FILE [--dry-run]",
                   {"add the fill-ups that a conflict copy FILE holds and the log",
                    "lacks, all or none; --dry-run only shows them"},
                   [&ctx, args] { return CmdMerge(ctx.Db(), ctx.Seam(), args->file, args->dryRun); });
    command->add_option("FILE", args->file, "the copy of the log to merge, such as a sync conflict copy")
        ->required();
    command->add_flag("--dry-run", args->dryRun, "show what would be added and write nothing");
}
