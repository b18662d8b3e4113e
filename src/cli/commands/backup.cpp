// milebook-cli backup: copies Milebook.dbf to Milebook.Bak as the backup window does, with a dated copy.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"

#include <cstdio>
#include <memory>
#include <string>

void RegisterBackup(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "backup", {"copy Milebook.dbf to Milebook.Bak"}, [&ctx] {
        Database& db = ctx.Db();
        if (!OpenWriter(db)) {
            return 1;
        }
        MaintCounts counts;
        const bool done = ConfirmBackup(ctx.Seam()) && MakeBackupFile(db, counts);
        if (done) {
            PrintCounts(counts, false);
        }
        return FinishMaintenance(db, done);
    });
}
