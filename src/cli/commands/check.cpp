// milebook-cli check: every damaged record of the database, and the sync tools' conflict copies beside
// it; exit status 1 when there is damage.
#include "calc/fillupcore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "maint/conflicts.h"
#include "store/damage.h"
#include "store/datasets.h"
#include "store/fillupstate.h"
#include "store/safetext.h"

#include <cstdio>

void RegisterCheck(CLI::App& app, CliContext& ctx) {
    AddCommand(
        app, ctx, "check", {"report every damaged record; exit status 1 when damage is found"}, [&ctx] {
            Database& db = ctx.Db();
            if (!OpenReader(db)) {
                return 1;
            }
            const std::string path = EscapedText(db.PathOf(DatabaseFileName));
            const DamageReport report = FindDamage(db.Io(), db.Descriptor());
            for (const std::string& line : report.damage) {
                std::printf("%s\n", ControlsShown(line).c_str());
            }
            for (const std::string& line : report.notes) {
                std::printf("%s\n", ControlsShown(line).c_str());
            }
            // The held partial fill-ups and the last reading beside the log: a damaged file stops
            // every add that would use it, so it is damage too.
            FillUpStateFile held;
            std::string heldProblem;
            const StateLoad heldLoad =
                LoadFillUpState(db.Io(), db.PathOf(FillUpStateFileName), held, heldProblem);
            const bool heldDamaged = heldLoad == StateLoad::Damaged || heldLoad == StateLoad::Unreadable;
            if (heldDamaged) {
                std::printf("%s; remove it to hold nothing and count from the next reading\n",
                            ControlsShown(heldProblem).c_str());
            } else if (const std::string elsewhere = HeldElsewhereText(held, db.Header.RecordCount());
                       heldLoad == StateLoad::Read && !elsewhere.empty()) {
                std::printf("%s, %s: the next full fill-up asks before it takes it in\n",
                            HeldText(held.For(db.Header.RecordCount()).partial).c_str(), elsewhere.c_str());
            }
            // Not damage: the log is sound, but fill-ups of another computer may wait there.
            for (const ConflictCopy& copy : FindConflictCopies(db.Folder())) {
                std::printf("conflict copy (%s): %s; to merge its fill-ups: milebook-cli merge %s\n",
                            ConflictToolName(copy.tool), EscapedText(copy.path).c_str(),
                            EscapedText(ShellWord(copy.path)).c_str());
            }
            if (!report.damage.empty()) {
                std::fprintf(stderr, "milebook-cli: %s is damaged: %zu finding%s\n", path.c_str(),
                             report.damage.size(), report.damage.size() == 1 ? "" : "s");
                return 1;
            }
            if (heldDamaged) {
                std::fprintf(stderr, "milebook-cli: %s is sound, but its held fill-up file is not\n",
                             path.c_str());
                return 1;
            }
            std::printf("%s: %d records, no damage found\n", path.c_str(), db.LastRecordNumber());
            return 0;
        });
}
