// milebook-cli held: the partial fill-ups held for the next full one and the last odometer reading, and
// --take-back, which gives the held partials back as the window's Take Back does.
#include "calc/fillupcore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/fillupstate.h"
#include "store/safetext.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Reports the partial fill-ups held and the odometer state, or gives the held partials back when
// the flag is set. The flag picks both the open mode and the path: OpenReader for the report,
// OpenWriter for the change. Both paths load the state through CurrentFillUpState first, and after
// a successful open the action closes the file before it returns.
struct HeldArgs {
    bool takeBack = false;
};

std::string ReadingText(const OdometerReading& reading) {
    if (!reading.known) {
        return "No odometer reading kept: the next --odometer add only starts the count.";
    }
    // Unit 0 reads as miles and any other value as kilometres.
    return "Last odometer reading: " + PanelFigure(reading.reading, 2) +
           (reading.unit == 0 ? " miles" : " kilometres") + ".";
}

} // namespace

void RegisterHeld(CLI::App& app, CliContext& ctx) {
    // Shared, because the parser and the action use it after this function has returned; the
    // lambda's own copy of the pointer keeps it alive.
    auto args = std::make_shared<HeldArgs>();
    CLI::App* command = AddCommand(
        app, ctx, "held [--take-back]",
        {"show the partial fill-ups held for the next full one and the last odometer reading;",
         "--take-back gives the held partials back"},
        [&ctx, args] {
            Database& db = ctx.Db();
            if (!(args->takeBack ? OpenWriter(db) : OpenReader(db))) {
                return 1;
            }
            FillUpStateFile file;
            FillUpState now;
            std::string problem;
            if (!CurrentFillUpState(db, file, now, problem)) {
                db.CloseFile();
                return Fail(problem + (args->takeBack ? "; nothing has been changed" : ""));
            }
            if (!args->takeBack) {
                const std::string held = HeldText(now.partial);
                const std::string elsewhere = HeldElsewhereText(file, db.Header.RecordCount());
                // The c_str() pointers point into temporaries that live until the whole printf
                // call ends, so the call must not be split up around them.
                std::printf("%s%s\n%s\n", held.empty() ? "No partial fill-up held." : (held + ".").c_str(),
                            elsewhere.empty() ? "" : (" It was " + elsewhere + ".").c_str(),
                            ReadingText(now.odometer).c_str());
                db.CloseFile();
                return 0;
            }
            // A count of 0 ends as a failure before TakeBackPartial is reached.
            if (now.partial.count == 0) {
                db.CloseFile();
                return Fail("no partial fill-up is held; nothing has been changed");
            }
            // An empty text means success; it is kept so that the file is closed before either
            // message.
            const std::string error = TakeBackPartial(db);
            db.CloseFile();
            if (!error.empty()) {
                return Fail("the partial fill-up is still held: " + error);
            }
            std::printf("The held partial fill-up is taken back.\n");
            return 0;
        });
    command->add_flag("--take-back", args->takeBack,
                      "give the held partial fill-ups back: they are no longer held, and the odometer count "
                      "goes back to where it was before them");
}
