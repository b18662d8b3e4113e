// milebook-cli rebuild: sorts the records by date, dropping garbage when asked.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"

#include <cstdio>
#include <memory>
#include <string>

// Opens the database for writing, asks for confirmation and has RebuildData do the sorting, with
// garbage dropped on request. The && means that nothing is rebuilt when the confirmation is
// refused. FinishMaintenance is called with the result in either case, and it supplies the exit
// status. The flag lives in a shared bool, since the parser sets it after this function has
// returned.
void RegisterRebuild(CLI::App& app, CliContext& ctx) {
    auto deleteGarbage = std::make_shared<bool>(false);
    CLI::App* command =
        AddCommand(app, ctx, "rebuild [--delete-garbage]",
                   {"sort the records by date, dropping garbage when asked"}, [&ctx, deleteGarbage] {
                       Database& db = ctx.Db();
                       if (!OpenWriter(db)) {
                           return 1;
                       }
                       MaintCounts counts;
                       bool drop = *deleteGarbage;
                       const bool done = ConfirmRebuild(ctx.Seam(), drop) && RebuildData(db, drop, counts);
                       if (done) {
                           PrintCounts(counts, true);
                       }
                       return FinishMaintenance(db, done);
                   });
    command->add_flag("--delete-garbage", *deleteGarbage, "drop the records marked garbage");
}
