// The maintenance commands: backup, restore and rebuild, as the backup window runs them.
#include "cli/cliapp.h"
#include "cli/clicommands.h"
#include "cli/consoleseam.h"
#include "maint/backupscore.h"
#include "store/datasets.h"

#include <cstdio>

namespace {

void PrintCounts(const MaintCounts& counts, bool all) {
    std::printf("Old Records: %lld\n", counts.oldRecords);
    if (all) {
        std::printf("New Records: %lld\nGarbage: %lld\n", counts.newRecords, counts.garbage);
    }
}

// Leaving writes record 0, as leaving the program does: the backup date is kept.
int Finish(Database& db, bool done) {
    db.CloseDatabase();
    return done && db.IoOk ? 0 : 1;
}

} // namespace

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
        return Finish(db, done);
    });
}

void RegisterRestore(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "restore", {"put Milebook.Bak back as Milebook.dbf"}, [&ctx] {
        Database& db = ctx.Db();
        if (!OpenWriter(db)) {
            return 1;
        }
        MaintCounts counts;
        const bool done = ConfirmRestore(ctx.Seam()) && RestoreBackup(db, counts);
        if (done) {
            std::printf("Old Records: %lld\nNew Records: %lld\n", counts.oldRecords, counts.newRecords);
        }
        return Finish(db, done);
    });
}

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
                       return Finish(db, done);
                   });
    command->add_flag("--delete-garbage", *deleteGarbage, "drop the records marked garbage");
}
