// milebook-cli restore: puts Milebook.Bak or a named copy back as Milebook.dbf, keeping a dated copy of
// the database it replaces.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// The copy that `restore --from FILE` names: FILE as typed, else in the data folder, else among the
// dated copies.
std::string CopyToRestore(const Database& db, const std::string& file) {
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

void RegisterRestore(CLI::App& app, CliContext& ctx) {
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
            const std::string source = from->empty() ? db.PathOf(BackupFileName) : CopyToRestore(db, *from);
            const bool done = ConfirmRestore(ctx.Seam()) && RestoreCopy(db, source, counts);
            if (done) {
                std::printf("Old Records: %lld\nNew Records: %lld\n", counts.oldRecords, counts.newRecords);
            }
            return FinishMaintenance(db, done);
        });
    command->add_option("--from", *from, "the copy to restore instead of Milebook.Bak");
}
