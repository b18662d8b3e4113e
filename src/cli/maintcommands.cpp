// The maintenance commands: backup, restore and rebuild, as the backup window runs them.
#include "cli/cliapp.h"
#include "cli/clicommands.h"
#include "cli/consoleseam.h"
#include "maint/backupscore.h"
#include "store/datasets.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Backup passes false and gets the old count alone, rebuild passes true and gets all three.
// Restore prints its own two lines, without a garbage count.
void PrintCounts(const MaintCounts& counts, bool all) {
    std::printf("Old Records: %lld\n", counts.oldRecords);
    if (all) {
        std::printf("New Records: %lld\nGarbage: %lld\n", counts.newRecords, counts.garbage);
    }
}

// Leaving writes record 0, as leaving the program does: the backup date is kept.
int Finish(Database& db, bool done) {
    // The close comes first and IoOk is read after it, so a write that fails while record 0 is
    // being saved still turns the exit status into 1.
    db.CloseDatabase();
    return done && db.IoOk ? 0 : 1;
}

// The copy that `restore --from FILE` names: FILE as typed, else in the data folder, else among the
// dated copies.
std::string CopyToRestore(const Database& db, const std::string& file) {
    // The order decides which copy wins: the first path that exists is taken, so a file in the
    // current folder hides one of the same name in the data folder or in the dated folder.
    for (const std::string& path :
         {file, db.PathOf(file), db.PathOf(std::string(DatedFolderName) + "/" + file)}) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            return path;
        }
    }
    return file; // the restore says it does not exist
}

} // namespace

void RegisterBackup(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "backup", {"copy Milebook.dbf to Milebook.Bak"}, [&ctx] {
        Database& db = ctx.Db();
        // This return goes round Finish, so nothing is closed or written for a database that was
        // not opened.
        if (!OpenWriter(db)) {
            return 1;
        }
        MaintCounts counts;
        // The question comes first, and a refusal keeps MakeBackupFile from running. Finish still
        // closes the database then, and the exit status is 1.
        const bool done = ConfirmBackup(ctx.Seam()) && MakeBackupFile(db, counts);
        if (done) {
            PrintCounts(counts, false);
        }
        return Finish(db, done);
    });
}

void RegisterBackups(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "backups",
               {"list Milebook.Bak and the dated copies in Backups/, newest first:",
                "time, trip records, size in bytes, name"},
               [&ctx] {
                   const std::vector<BackupFile> files = ListBackupFiles(ctx.Db());
                   // An empty list is not an error: the hint is printed, the loop below has
                   // nothing to do and the status stays 0.
                   if (files.empty()) {
                       std::printf("No backup and no dated copies yet; milebook-cli backup makes both.\n");
                   }
                   for (const BackupFile& file : files) {
                       // A copy with a problem is still listed, with the reason at the end of its
                       // line.
                       const std::string problem =
                           file.problem.empty() ? "" : "  (cannot be restored: " + file.problem + ")";
                       std::printf("%s  %5lld records  %9lld bytes  %s%s\n",
                                   LocalTimeText(file.time, "%Y-%m-%d %H:%M:%S").c_str(), file.records,
                                   file.size, file.name.c_str(), problem.c_str());
                   }
                   return 0;
               });
}

void RegisterRestore(CLI::App& app, CliContext& ctx) {
    // The callback runs after this function has returned, so the option's text lives in a shared
    // string. The callback's copy of the pointer keeps it alive, and add_option below writes into
    // that same string.
    auto from = std::make_shared<std::string>();
    CLI::App* command = AddCommand(
        app, ctx, "restore [--from FILE]",
        {"put Milebook.Bak (or FILE, such as a dated copy) back as Milebook.dbf;",
         "the database it replaces is kept in Backups/"},
        [&ctx, from] {
            Database& db = ctx.Db();
            // A database whose header is damaged is not opened, but a restore may still replace it whole.
            if (!OpenWriter(db) && !db.HeaderDamaged()) {
                return 1;
            }
            MaintCounts counts;
            // Without --from the string is empty and the backup in the data folder is the source.
            // A named file is looked up here, before the question is asked.
            const std::string source = from->empty() ? db.PathOf(BackupFileName) : CopyToRestore(db, *from);
            const bool done = ConfirmRestore(ctx.Seam()) && RestoreCopy(db, source, counts);
            if (done) {
                std::printf("Old Records: %lld\nNew Records: %lld\n", counts.oldRecords, counts.newRecords);
            }
            return Finish(db, done);
        });
    command->add_option("--from", *from, "the copy to restore instead of Milebook.Bak");
}

void RegisterRebuild(CLI::App& app, CliContext& ctx) {
    // Shared with the callback for the same reason as the text of restore's --from.
    auto deleteGarbage = std::make_shared<bool>(false);
    CLI::App* command =
        AddCommand(app, ctx, "rebuild [--delete-garbage]",
                   {"sort the records by date, dropping garbage when asked"}, [&ctx, deleteGarbage] {
                       Database& db = ctx.Db();
                       if (!OpenWriter(db)) {
                           return 1;
                       }
                       MaintCounts counts;
                       // A local copy goes to both the question and the rebuild, so the flag as
                       // typed stays unchanged.
                       bool drop = *deleteGarbage;
                       const bool done = ConfirmRebuild(ctx.Seam(), drop) && RebuildData(db, drop, counts);
                       if (done) {
                           PrintCounts(counts, true);
                       }
                       return Finish(db, done);
                   });
    command->add_flag("--delete-garbage", *deleteGarbage, "drop the records marked garbage");
}
