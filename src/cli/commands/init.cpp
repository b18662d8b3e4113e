// milebook-cli init: a new database with the default settings.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "store/datasets.h"

#include <unistd.h>

// Creates the database only when no file of that name is there. The access call tests for
// existence alone, so even a file that cannot be read is left untouched and reported as already
// existing.
void RegisterInit(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "init", {"create a new database with the default settings"}, [&ctx] {
        Database& db = ctx.Db();
        const std::string path = db.PathOf(DatabaseFileName);
        if (access(path.c_str(), F_OK) == 0) {
            return Fail(path + " already exists; nothing has been changed");
        }
        db.CreateDatabase();
        return db.IoOk && !ctx.Seam().failed ? 0 : 1;
    });
}
