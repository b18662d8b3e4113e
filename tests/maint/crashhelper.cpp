// Runs one maintenance operation (or the import of the folder's import.csv) on a folder, for the crash test.
// With MILEBOOK_STOP_AT_STEP=k it stops itself (SIGSTOP) just before its k-th file step, so that the test can
// kill it exactly there.
#include "import/importcore.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"
#include "support/scriptedseam.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

long stopAt = 0;
long steps = 0;

void StopHere(const char*) {
    if (++steps == stopAt) {
        std::raise(SIGSTOP);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    if (const char* stop = std::getenv("MILEBOOK_STOP_AT_STEP")) {
        stopAt = std::strtol(stop, nullptr, 10);
        SetCrashTestHook(StopHere);
    }
    ScriptedSeam seam;
    Database db(argv[1], seam);
    db.OpenDatabase();
    if (!db.IsOpen()) {
        return 3;
    }
    MaintCounts counts;
    const std::string operation = argv[2];
    bool done = false;
    if (operation == "backup") {
        done = MakeBackupFile(db, counts);
    } else if (operation == "restore") {
        done = RestoreBackup(db, counts);
    } else if (operation == "rebuild") {
        done = RebuildData(db, true, counts);
    } else if (operation == "import") {
        const ImportPlan plan = PlanImportFile(db, db.PathOf("import.csv"), {});
        done = !plan.Refused() && WriteImport(db, plan);
    }
    db.CloseDatabase();
    return done ? 0 : 1;
}
