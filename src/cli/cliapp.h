#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConsoleSeam;
class Database;

// What the commands of milebook-cli share: the run's folder, seam and database, the way a command joins
// the line, and the checks of typed values.

// A slip on the command line, found after the line was read: one line naming it and exit status 2.
struct UsageError {
    std::string what;
};

// One run of milebook-cli.
class CliContext {
public:
    CliContext();
    ~CliContext();
    CliContext(const CliContext&) = delete;
    CliContext& operator=(const CliContext&) = delete;

    std::string folder = "."; // -C DIR
    // Made on first use, on `folder`.
    ConsoleSeam& Seam();
    Database& Db();

    // The command named on the line; runs once the whole line has been read and returns the exit status.
    std::function<int()> run;

    // The overview of --help, in the order the commands were added.
    struct HelpEntry {
        std::string name;
        std::string synopsis;
        std::vector<std::string> summary;
    };
    std::vector<HelpEntry> help;
    std::string Overview() const;

private:
    std::unique_ptr<ConsoleSeam> seam_;
    std::unique_ptr<Database> db_;
};

// Adds a command. `synopsis` is its usage after the program name ("show N [--json]"), `summary` its lines
// in the overview (the first one also heads its own --help). `body` runs when the command is the one
// named. Bind the command's options to storage that `body` keeps alive (a shared_ptr it captures).
CLI::App* AddCommand(CLI::App& app, CliContext& ctx, const std::string& synopsis,
                     std::vector<std::string> summary, std::function<int()> body);

// Prints "milebook-cli: message" on standard error; returns exit status 1.
int Fail(const std::string& message);

// Six decimal digits: the form every typed date takes (DDMMYY).
bool SixDigits(const std::string& text);
// A date typed as DDMMYY, checked like the averages' date boxes. `option` names it in the error.
std::optional<uint16_t> TypedDate(const std::string& option, const std::string& text, std::string& error);

// The record number N of a command: CLI11 refuses what is not a whole number.
void AddRecordNumber(CLI::App* command, std::string& number);
// Record N of the open database; said ("record 9 does not exist: the database holds records 1 to 3")
// and empty when the file has no such record.
std::optional<int> RecordInFile(Database& db, const std::string& number);

// Opens the database for a command that changes it, under the lock: false (and reported) when it cannot
// be opened, also when another Milebook holds it.
bool OpenWriter(Database& db);

// A number typed as a window's number box admits it, key by key within `limit` and at most `maxChars`
// characters long (7 or 8). False with the reason in `error` otherwise.
bool BoxAmount(const std::string& name, const std::string& text, double limit, size_t maxChars,
               std::string& error);
// Opens the database for a command that only reads it: read-only, also while another Milebook holds it
// (said on standard error, since that one may not have written its settings yet).
bool OpenReader(Database& db);
