#include "cli/clicommands.h"

#include "cli/clirun.h"
#include "garage/garage.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Adds every command to the line. To add one: write `void RegisterThing(CLI::App& app, CliContext& ctx)`
// in src/cli/commands/thing.cpp (AddCommand with its synopsis, summary lines and body; see clirun.h),
// declare it in clicommands.h and call it here, where its place sets its place in --help.
void RegisterCommands(CLI::App& app, CliContext& ctx) {
    RegisterInit(app, ctx);
    RegisterCalc(app, ctx);
    RegisterAdd(app, ctx);
    RegisterList(app, ctx);
    RegisterShow(app, ctx);
    RegisterAverage(app, ctx);
    RegisterStats(app, ctx);
    RegisterExport(app, ctx);
    RegisterAmend(app, ctx);
    RegisterMark(app, ctx);
    RegisterNote(app, ctx);
    RegisterSettings(app, ctx);
    RegisterBackup(app, ctx);
    RegisterBackups(app, ctx);
    RegisterRestore(app, ctx);
    RegisterRebuild(app, ctx);
    RegisterCheck(app, ctx);
    RegisterImport(app, ctx);
    RegisterVehicles(app, ctx);
}

// A command's own --help opens with the synopsis of the overview.
class CommandFormatter : public CLI::Formatter {
public:
    explicit CommandFormatter(const CliContext& ctx) : ctx_(ctx) {}
    std::string make_usage(const CLI::App* app, std::string name) const override {
        for (const CliContext::HelpEntry& entry : ctx_.help) {
            if (entry.name == app->get_name()) {
                return "usage: milebook-cli [-C DIR | --vehicle NAME] " + entry.synopsis + "\n";
            }
        }
        return CLI::Formatter::make_usage(app, std::move(name));
    }

private:
    const CliContext& ctx_;
};

int UsageFailure(const std::string& problem) {
    // The slip may quote what was typed: its control characters are shown, not sent to the terminal.
    std::fprintf(stderr, "milebook-cli: %s\nTry 'milebook-cli --help'.\n", ControlsShown(problem).c_str());
    return 2;
}

// The one line that names a slip the parser found.
std::string ParseProblem(const CLI::App& app, const CLI::ParseError& error) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    const std::string where = chosen.empty() ? "" : chosen.back()->get_name() + ": ";
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining(true);
        if (!extras.empty()) {
            const std::string& word = extras.front();
            const bool option = word.size() > 1 && word[0] == '-';
            if (chosen.empty()) {
                return (option ? "unknown option " : "unknown command ") + word;
            }
            return where + (option ? "unknown option " : "unexpected argument ") + word;
        }
    }
    return where + error.what();
}

// Standard output is checked once at the end: a listing cut short by a full disk is a failure.
int FinishOutput(int status) {
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    const int error = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        return Fail("writing to standard output failed: " + ErrorText(errno));
    }
    if (failed) {
        return Fail("writing to standard output failed: " + ErrorText(error));
    }
    return status;
}

} // namespace

int RunCli(int argc, char** argv) {
    return FinishOutput(RunCliCommand(argc, argv));
}

int RunCliCommand(int argc, char** argv) {
    CliContext ctx;
    CLI::App app("The fuel log from a shell.", "milebook-cli");
    app.formatter(std::make_shared<CommandFormatter>(ctx));
    CLI::Option* folder = app.add_option("-C", ctx.folder, "work on DIR/Milebook.dbf")->type_name("DIR");
    app.add_option("--vehicle", ctx.vehicle, "work on the vehicle NAME of the vehicle list")
        ->type_name("NAME")
        ->excludes(folder);
    RegisterCommands(app, ctx);
    app.add_subcommand("help", "print this overview")->group("")->callback([&ctx] {
        ctx.run = [&ctx] {
            std::fputs(ctx.Overview().c_str(), stdout);
            return 0;
        };
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        std::fputs(chosen.empty() ? ctx.Overview().c_str() : chosen.back()->help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(ctx.Overview().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        return UsageFailure(ParseProblem(app, error));
    }
    if (!ctx.run) {
        return UsageFailure(
            "no command given; usage: milebook-cli [-C DIR | --vehicle NAME] COMMAND [ARGS...]");
    }
    if (!ctx.vehicle.empty()) {
        const GarageLoad load = GarageFile(GarageFolder()).Load();
        if (load.state == GarageState::Damaged || load.state == GarageState::Unreadable) {
            return Fail(load.problem);
        }
        const Vehicle* vehicle = load.garage.Find(ctx.vehicle);
        if (vehicle == nullptr) {
            std::string names;
            for (const Vehicle& v : load.garage.vehicles) {
                names += (names.empty() ? "" : ", ") + v.name;
            }
            return Fail("no vehicle named " + ctx.vehicle + " in the vehicle list" +
                        (names.empty()
                             ? std::string(" (it lists none yet: milebook-cli vehicles add NAME [DIR])")
                             : " (it lists " + names + ")"));
        }
        ctx.vehicle = vehicle->name;
        ctx.folder = vehicle->folder;
    }
    // Named by the user, so said by name before any command takes it for a folder without a database.
    if (const std::string problem = DataFolderProblem(ctx.folder); !problem.empty()) {
        return Fail(problem);
    }
    try {
        return ctx.run();
    } catch (const UsageError& error) {
        return UsageFailure(error.what);
    }
}
