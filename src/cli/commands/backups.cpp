// milebook-cli backups: Milebook.Bak and the dated copies, newest first.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

void RegisterBackups(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "backups",
               {"list Milebook.Bak and the dated copies in Backups/, newest first:",
                "time, trip records, size in bytes, name"},
               [&ctx] {
                   // The command does not call OpenReader or OpenWriter itself; it just hands the
                   // database object to the listing.
                   const std::vector<BackupFile> files = ListBackupFiles(ctx.Db());
                   // Having no backups is not an error: the hint is printed, the loop has nothing
                   // to do and the status is still 0.
                   if (files.empty()) {
                       std::printf("No backup and no dated copies yet; milebook-cli backup makes both.\n");
                   }
                   for (const BackupFile& file : files) {
                       // A file that cannot be restored keeps its row and gets the reason at the
                       // end; for a good one this stays empty.
                       const std::string problem =
                           file.problem.empty() ? "" : "  (cannot be restored: " + file.problem + ")";
                       // The widths are minimums that line up the columns: 42 records is padded to
                       // five places, while a longer number pushes the row wider.
                       std::printf("%s  %5lld records  %9lld bytes  %s%s\n",
                                   LocalTimeText(file.time, "%Y-%m-%d %H:%M:%S").c_str(), file.records,
                                   file.size, EscapedText(file.name).c_str(), ControlsShown(problem).c_str());
                   }
                   return 0;
               });
}
