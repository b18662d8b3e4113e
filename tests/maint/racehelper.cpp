// The two sides of the race test. "add DIR NOTE" appends one trip as the program's Add does and exits 0
// only when it was stored. "maint DIR MS" runs backup, restore of that backup and rebuild, one after
// the other, over and over for MS milliseconds, and exits 0 when every one of them succeeded.
#include "import/importcore.h"
#include "maint/backuprestore.h"
#include "store/datasets.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string mode = argv[1];
    ScriptedSeam seam;
    Database db(argv[2], seam);
    if (mode == "add") {
        db.OpenDatabase();
        if (!db.IsOpen()) {
            return 3;
        }
        const int n = db.AppendRecord(MakeTrip({.note1 = argv[3]}));
        db.CloseDatabase();
        return n > 0 && db.IoOk ? 0 : 1;
    }
    if (mode != "maint") {
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[3]));
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        db.OpenDatabase();
        if (!db.IsOpen()) {
            continue; // an add holds it: try again
        }
        MaintCounts counts;
        // One open database from the backup to the rebuild: the restore brings back exactly what the
        // backup took, so no add is lost unless the lock let one in between.
        bool done = MakeBackupFile(db, counts) && RestoreBackup(db, counts) && RebuildData(db, false, counts);
        // Then an import of one fill-up named by the round: its whole-file replacement must hold the lock
        // from its reading to the new file in place, or an add in between is lost.
        if (done) {
            const std::string csv = db.PathOf("round.csv");
            WriteFileBytes(csv, "Date,Miles,Litres,Cost,Note\r\n25/04/2024," + std::to_string(100 + rounds) +
                                    ",30,45,i" + std::to_string(rounds + 1) + "\r\n");
            const ImportPlan plan = PlanImportFile(db, csv, {});
            done = !plan.Refused() && plan.rows.size() == 1 && WriteImport(db, plan);
        }
        db.CloseDatabase();
        if (!done || !db.IoOk) {
            for (const std::string& text : seam.Texts()) {
                std::fprintf(stderr, "%s\n", text.c_str());
            }
            return 1;
        }
        seam.Clear();
        ++rounds;
        ::usleep(20000); // room for the adds
    }
    std::printf("%d\n", rounds);
    return 0;
}
