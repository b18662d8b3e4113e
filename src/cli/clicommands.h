#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}
class CliContext;

// The milebook command line: runs one command on a database folder and returns the exit status
// (0 done, 1 refused or failed, 2 usage).
int RunCli(int argc, char** argv);
// The same without the final check and close of standard output, for a run inside another program.
int RunCliCommand(int argc, char** argv);
// Every command of the line, in the order of --help; a command of a command as "vehicles add".
std::vector<std::string> CliCommandNames();

// Each command adds itself to the line with one of these (see RunCli for the list).
void RegisterInit(CLI::App& app, CliContext& ctx);
void RegisterCalc(CLI::App& app, CliContext& ctx);
void RegisterAdd(CLI::App& app, CliContext& ctx);
void RegisterList(CLI::App& app, CliContext& ctx);
void RegisterShow(CLI::App& app, CliContext& ctx);
void RegisterAverage(CLI::App& app, CliContext& ctx);
void RegisterStats(CLI::App& app, CliContext& ctx);
void RegisterExport(CLI::App& app, CliContext& ctx);
void RegisterAmend(CLI::App& app, CliContext& ctx);
void RegisterMark(CLI::App& app, CliContext& ctx);
void RegisterNote(CLI::App& app, CliContext& ctx);
void RegisterSettings(CLI::App& app, CliContext& ctx);
void RegisterBackup(CLI::App& app, CliContext& ctx);
void RegisterBackups(CLI::App& app, CliContext& ctx);
void RegisterHeld(CLI::App& app, CliContext& ctx);
void RegisterRestore(CLI::App& app, CliContext& ctx);
void RegisterRebuild(CLI::App& app, CliContext& ctx);
void RegisterCheck(CLI::App& app, CliContext& ctx);
void RegisterImport(CLI::App& app, CliContext& ctx);
void RegisterMerge(CLI::App& app, CliContext& ctx);
void RegisterVehicles(CLI::App& app, CliContext& ctx);
