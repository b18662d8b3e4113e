// milebook-cli init: a new database with the default settings.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "store/datasets.h"

#include <sys/stat.h>
#include <unistd.h>

void RegisterInit(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "init", {"create a new database with the default settings"}, [&ctx] {
        Database& db = ctx.Db();
        const std::string path = db.PathOf(DatabaseFileName);
        if (access(path.c_str(), F_OK) == 0) {
            return Fail(path + " already exists; nothing has been changed");
        }
        if (!db.CreateDatabase()) {
            // The new log takes its name only whole: a failed create has made nothing.
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) {
                return Fail("no database has been created; nothing has been changed");
            }
            // A name there after a failed transfer: the disk failed as the log took it.
            return db.LastError() != 0 ? FailInDoubt("the new database", "`milebook-cli check`") : 1;
        }
        return db.IoOk && !ctx.Seam().failed ? 0 : 1;
    });
}
