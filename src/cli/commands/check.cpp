// milebook-cli check: every damaged record of the database, and the sync tools' conflict copies beside
// it; exit status 1 when there is damage.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "maint/conflicts.h"
#include "store/damage.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cstdio>

void RegisterCheck(CLI::App& app, CliContext& ctx) {
    AddCommand(app, ctx, "check", {"report every damaged record; exit status 1 when damage is found"},
               [&ctx] {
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
                   std::printf("%s: %d records, no damage found\n", path.c_str(), db.LastRecordNumber());
                   return 0;
               });
}
