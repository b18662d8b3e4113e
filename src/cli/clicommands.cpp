#include "cli/clicommands.h"

#include "cli/clirun.h"
#include "garage/garage.h"
#include "garage/startfolder.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>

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
    RegisterHeld(app, ctx);
    RegisterSettings(app, ctx);
    RegisterBackup(app, ctx);
    RegisterBackups(app, ctx);
    RegisterRestore(app, ctx);
    RegisterRebuild(app, ctx);
    RegisterCheck(app, ctx);
    RegisterImport(app, ctx);
    RegisterMerge(app, ctx);
    RegisterVehicles(app, ctx);
}

// How each command is used, at the foot of its own help.
const std::map<std::string, std::string>& Examples() {
    static const std::map<std::string, std::string> examples = {
        {"init", "milebook-cli init"},
        {"calc", "milebook-cli calc 300 40 60"},
        {"add", "milebook-cli add 300 40 60 --date 050124 --note \"full tank\""},
        {"list", "milebook-cli list --from 010124 --to 311224"},
        {"show", "milebook-cli show 12"},
        {"average", "milebook-cli average --from 010124 --to 311224"},
        {"stats", "milebook-cli stats --from 010124 --json"},
        {"export", "milebook-cli export fuel-2024.csv --from 010124 --to 311224 --header"},
        {"amend", "milebook-cli amend 12 --distance 310"},
        {"mark", "milebook-cli mark 12 --invalid"},
        {"note", "milebook-cli note 12 1 \"new tyres\""},
        {"held", "milebook-cli held --take-back"},
        {"settings", "milebook-cli settings vehicle=Civic tank=45"},
        {"backup", "milebook-cli backup"},
        {"backups", "milebook-cli backups"},
        {"restore", "milebook-cli restore --from Milebook-20240105-093000.dbf"},
        {"rebuild", "milebook-cli rebuild --delete-garbage"},
        {"check", "milebook-cli check"},
        {"import", "milebook-cli import fuelly.csv --dry-run"},
        {"merge", "milebook-cli merge \"Milebook (conflicted copy 2026-12-15 101010).dbf\" --dry-run"},
        {"vehicles", "milebook-cli vehicles --json"},
        {"vehicles add", "milebook-cli vehicles add Golf --tank 50"},
        {"vehicles remove", "milebook-cli vehicles remove Golf"},
    };
    return examples;
}

// The words that name a command: "list", or "vehicles add" for a command of a command.
std::string CommandPath(const CLI::App* app) {
    std::string path = app->get_name();
    for (const CLI::App* up = app->get_parent(); up != nullptr && up->get_parent() != nullptr;
         up = up->get_parent()) {
        path = up->get_name() + " " + path;
    }
    return path;
}

// A command's own --help opens with the synopsis of the overview (a command of a command with its part
// of its parent's synopsis) and ends with an example.
class CommandFormatter : public CLI::Formatter {
public:
    explicit CommandFormatter(const CliContext& ctx) : ctx_(ctx) {}
    std::string make_usage(const CLI::App* app, std::string name) const override {
        const std::string synopsis = Synopsis(app);
        if (!synopsis.empty()) {
            return "usage: milebook-cli [-C DIR | --vehicle NAME] " + synopsis + "\n";
        }
        return CLI::Formatter::make_usage(app, std::move(name));
    }
    std::string make_footer(const CLI::App* app) const override {
        const auto it = Examples().find(CommandPath(app));
        return it == Examples().end() ? CLI::Formatter::make_footer(app) : "Example:\n  " + it->second + "\n";
    }

private:
    std::string Synopsis(const CLI::App* app) const {
        const CLI::App* top = app;
        while (top->get_parent() != nullptr && top->get_parent()->get_parent() != nullptr) {
            top = top->get_parent();
        }
        for (const CliContext::HelpEntry& entry : ctx_.help) {
            if (entry.name != top->get_name()) {
                continue;
            }
            if (top == app) {
                return entry.synopsis;
            }
            // "vehicles [--json] | add NAME [DIR] | remove NAME": the part that starts with the name.
            const std::string part = " | " + app->get_name() + " ";
            const size_t at = entry.synopsis.find(part);
            if (at == std::string::npos) {
                return {};
            }
            const size_t end = entry.synopsis.find(" | ", at + 3);
            return top->get_name() + " " +
                   entry.synopsis.substr(at + 3, end == std::string::npos ? end : end - at - 3);
        }
        return {};
    }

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
    // Names the last command chosen, so a slip reads like "list: unknown option --foo"; without a
    // command there is no prefix.
    const std::string where = chosen.empty() ? "" : chosen.back()->get_name() + ": ";
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining(true);
        if (!extras.empty()) {
            const std::string& word = extras.front();
            // A lone "-" counts as a word, not as an option.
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
    // Saved at once, because the fclose below may overwrite errno. The stream is closed even after
    // a failed flush, but then the first error is the one reported.
    const int error = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        return Fail("writing to standard output failed: " + ErrorText(errno));
    }
    if (failed) {
        return Fail("writing to standard output failed: " + ErrorText(error));
    }
    return status;
}

// The command the line names, deepest first: "vehicles add" gives add.
CLI::App* ChosenCommand(CLI::App& app) {
    CLI::App* chosen = &app;
    while (!chosen->get_subcommands().empty()) {
        chosen = chosen->get_subcommands().front();
    }
    return chosen;
}

// The line: the two folder options, every command, and help. The folder option is returned.
CLI::Option* BuildLine(CLI::App& app, CliContext& ctx) {
    app.formatter(std::make_shared<CommandFormatter>(ctx));
    // One command per run: a command's name after another is a slip, never a second command.
    app.require_subcommand(0, 1);
    CLI::Option* folder = app.add_option("-C", ctx.folder, "work on DIR/Milebook.dbf")->type_name("DIR");
    app.add_option("--vehicle", ctx.vehicle, "work on the vehicle NAME of the vehicle list")
        ->type_name("NAME")
        ->excludes(folder);
    RegisterCommands(app, ctx);
    auto words = std::make_shared<std::vector<std::string>>();
    CLI::App* help = app.add_subcommand("help", "print this overview, or the help of COMMAND")->group("");
    help->add_option("COMMAND", *words, "a command, such as list or vehicles add");
    help->callback([&ctx, &app, words] {
        ctx.run = [&app, &ctx, words] {
            if (words->empty()) {
                std::fputs(ctx.Overview().c_str(), stdout);
                return 0;
            }
            const CLI::App* command = &app;
            std::string named;
            for (const std::string& word : *words) {
                named += (named.empty() ? "" : " ") + word;
                const std::vector<const CLI::App*> found =
                    command->get_subcommands([&word](const CLI::App* sub) {
                        return sub->get_name() == word && sub->get_name() != "help";
                    });
                if (found.empty()) {
                    throw UsageError{"help: unknown command " + named};
                }
                command = found.front();
            }
            std::fputs(command->help().c_str(), stdout);
            return 0;
        };
    });
    return folder;
}

// A command whose first argument is a command's name ("export backup", "vehicles add check") is taken for
// two commands typed on one line and refused; a file of that name is still reached as ./backup.
std::string SecondCommandProblem(const CLI::App& app, const CLI::App& command) {
    const std::vector<const CLI::Option*> positionals =
        command.get_options([](const CLI::Option* o) { return o->get_positional(); });
    if (positionals.empty() || positionals.front()->results().empty()) {
        return {};
    }
    const std::string& word = positionals.front()->results().front();
    if (app.get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word; }).empty()) {
        return {};
    }
    // Only a file has another way to be named; a vehicle cannot be named after a command.
    const bool file = positionals.front()->get_name() == "FILE";
    return CommandPath(&command) + ": " + word +
           " is a command, and milebook-cli runs one command at a time" +
           (file ? " (a file of that name is ./" + word + ")"
                 : std::string(" (a vehicle cannot take a command's name)"));
}

// What a run of `command` that stops before it changed a file says of that: "" for a command that only
// reads (or a dry run), so that a listing's failure does not speak of changes.
std::string UnchangedNote(const CLI::App& command) {
    const std::string path = CommandPath(&command);
    auto given = [&command](const std::string& option) {
        const CLI::Option* o = command.get_option_no_throw(option);
        return o != nullptr && o->count() > 0;
    };
    if (path == "export") {
        const CLI::Option* file = command.get_option_no_throw("FILE");
        const bool toFile = file != nullptr && !file->results().empty() && file->results().front() != "-";
        return toFile ? "; nothing was written" : "";
    }
    if (path == "settings") {
        return given("NAME=VALUE") ? "; nothing has been changed" : "";
    }
    if (path == "held") {
        return given("--take-back") ? "; nothing has been changed" : "";
    }
    if ((path == "import" || path == "merge") && given("--dry-run")) {
        return {};
    }
    for (const char* writer : {"init", "add", "amend", "mark", "note", "backup", "restore", "rebuild",
                               "import", "merge", "vehicles add", "vehicles remove"}) {
        if (path == writer) {
            return "; nothing has been changed";
        }
    }
    return {};
}

bool HoldsLog(const std::string& folder) {
    struct stat st {};
    return lstat((folder + "/" + DatabaseFileName).c_str(), &st) == 0;
}

// Without -C or --vehicle, a command works on the log of the working directory, else on the one the
// window opens (see FindDefaultFolder). init keeps making its log in the working directory. The vehicle
// list's commands (and an import of all vehicles) take the window's folder only as the first vehicle of a
// list not written yet, so they go on without a log there. -1 to go on, else the exit status.
int ChooseDefaultFolder(CliContext& ctx, const CLI::App& command) {
    const std::string name = command.get_name();
    if (name == "init") {
        return -1;
    }
    const CLI::Option* all = name == "import" ? command.get_option_no_throw("--all-vehicles") : nullptr;
    const bool logOptional = name == "vehicles" || (all != nullptr && all->count() > 0);
    const std::string listFolder = GarageFolder();
    const std::string listPath = listFolder.empty() ? "" : listFolder + "/" + GarageFileName;
    const GarageLoad list = listFolder.empty() ? GarageLoad{} : GarageFile(listFolder).Load();
    const std::string here = AbsoluteFolder(".");
    const DefaultFolder found = FindDefaultFolder(here, listPath, list);
    if (found.source == FolderSource::WorkingDirectory) {
        return -1;
    }
    if (logOptional) {
        if (!found.folder.empty() && HoldsLog(found.folder)) {
            ctx.folder = found.folder;
        }
        return -1;
    }
    if (found.source == FolderSource::DamagedList) {
        return Fail(found.problem +
                    "; the working directory holds no Milebook.dbf, and the vehicle used last that the list "
                    "names cannot be told: mend the list, or name the folder with -C DIR");
    }
    if (found.source == FolderSource::None) {
        return Fail("no database: there is no Milebook.dbf in the working directory " + here +
                    ", and HOME is not set to find ~/Milebook; name the folder with -C DIR");
    }
    const std::string why = found.source == FolderSource::LastVehicle
                                ? "the folder of " + found.vehicle + ", the vehicle used last"
                                : "the window's folder";
    if (!HoldsLog(found.folder)) {
        std::string looked;
        for (const std::string& place : found.looked) {
            looked += place + ", ";
        }
        const std::string start = ShellWord(found.folder);
        Fail("no database: looked in " + looked + "then " + found.folder + " (" + why + "): no Milebook.dbf");
        return Fail("to start one there: " +
                    (DataFolderProblem(found.folder).empty() ? "" : "mkdir -p " + start + " && ") +
                    "milebook-cli -C " + start + " init; or in the working directory: milebook-cli init");
    }
    ctx.folder = found.folder;
    SetWriterNote("the log in " + found.folder + " (" + why + "; the working directory holds no " +
                  DatabaseFileName + ")");
    return -1;
}

// The folder of the run: -C DIR, the vehicle --vehicle names, or the default. -1 to go on, else the exit
// status.
int ChooseFolder(CliContext& ctx, const CLI::App& command, const std::string& unchanged, bool folderGiven) {
    if (!ctx.vehicle.empty()) {
        const GarageLoad load = GarageFile(GarageFolder()).Load();
        if (load.state == GarageState::Damaged || load.state == GarageState::Unreadable) {
            return Fail(load.problem + unchanged);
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
    } else if (!folderGiven) {
        if (const int status = ChooseDefaultFolder(ctx, command); status >= 0) {
            return status;
        }
    }
    // Named by the user, so said by name before any command takes it for a folder without a database.
    if (const std::string problem = DataFolderProblem(ctx.folder); !problem.empty()) {
        return Fail(problem + unchanged);
    }
    return -1;
}

} // namespace

int RunCli(int argc, char** argv) {
    // Every return path of RunCliCommand passes through this check. It closes standard output, so
    // nothing can be printed there afterwards.
    return FinishOutput(RunCliCommand(argc, argv));
}

int RunCliCommand(int argc, char** argv) {
    SetWriterNote({});
    CliContext ctx;
    CLI::App app("The fuel log from a shell.", "milebook-cli");
    CLI::Option* folder = BuildLine(app, ctx);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const CLI::App* chosen = ChosenCommand(app);
        std::fputs(chosen == &app ? ctx.Overview().c_str() : chosen->help().c_str(), stdout);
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
    CLI::App& command = *app.get_subcommands().front();
    // Help only prints: no vehicle list or log is looked at, only a folder named that cannot be one.
    if (command.get_name() == "help" && folder->count() > 0) {
        if (const std::string problem = DataFolderProblem(ctx.folder); !problem.empty()) {
            return Fail(problem);
        }
    } else if (command.get_name() != "help") {
        if (const std::string problem = SecondCommandProblem(app, *ChosenCommand(app)); !problem.empty()) {
            return UsageFailure(problem);
        }
        if (const int status =
                ChooseFolder(ctx, command, UnchangedNote(*ChosenCommand(app)), folder->count() > 0);
            status >= 0) {
            return status;
        }
    }
    try {
        const int status = ctx.run();
        // A change the disk failed at the commit point of is no success, whatever the command made of it.
        return status == 0 && ctx.InDoubt() ? 1 : status;
    } catch (const UsageError& error) {
        return UsageFailure(error.what);
    }
}

std::vector<std::string> CliCommandNames() {
    CliContext ctx;
    CLI::App app("", "milebook-cli");
    BuildLine(app, ctx);
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->get_name() == "help") {
            continue;
        }
        names.push_back(command->get_name());
        for (const CLI::App* sub : command->get_subcommands([](const CLI::App*) { return true; })) {
            names.push_back(command->get_name() + " " + sub->get_name());
        }
    }
    return names;
}
