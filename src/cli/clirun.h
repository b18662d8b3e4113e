#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConsoleSeam;
class Database;
struct Garage;
struct MaintCounts;
struct Vehicle;
struct TripRecord;

// One run of milebook-cli: its folder, seam and database, the way a command joins the line, and the
// opening and closing of the database that the commands share.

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
    std::string vehicle;      // --vehicle NAME: the garage's vehicle, whose folder then is `folder`
    // Made on first use, on `folder`.
    ConsoleSeam& Seam();
    Database& Db();
    // Whether the run said that a change may or may not have been made (ConsoleSeam::inDoubt).
    bool InDoubt() const;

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
// A change written in place whose flush (or close) failed: the disk may or may not keep it. Says so,
// with the command that shows which (`look`); returns exit status 1, so that a script does not go on as
// if it were made.
int FailInDoubt(const std::string& what, const std::string& look);

// Opens the database for a command that changes it, under the lock: false (and reported) when it cannot
// be opened, also when another Milebook holds it. The writer's note, when there is one, is said first.
bool OpenWriter(Database& db);
// Which log a command that changes it works on, said on standard error as it opens, when the run found
// that log outside the working directory without being told.
void SetWriterNote(std::string note);

// Opens the database for a command that only reads it: read-only, also while another Milebook holds it
// (said on standard error, since that one may not have written its settings yet).
bool OpenReader(Database& db);

// amend, mark and note: opens the database, reads record N (said when there is none), lets `change`
// complete it (false: refused, already said) and writes it back once with today's amend date, as a save
// in the browser does. The exit status.
int ChangeRecord(CliContext& ctx, const std::string& number, const std::function<bool(TripRecord&)>& change);

// backup and rebuild: the counts the backup window shows ("Old Records"; with `all`, also "New Records"
// and "Garbage").
void PrintCounts(const MaintCounts& counts, bool all);

// backup, restore and rebuild: the exit status, 0 when the change was made (a warning may say what the
// next open finishes), 1 when nothing was changed. The file was only read since the change, so its close
// writes nothing.
int FinishMaintenance(Database& db, bool done);

// The folder this run works on, as the first vehicle of a vehicle list that is not written yet: only when
// it holds a database, named after the vehicle its log names.
std::optional<Vehicle> FirstVehicle(CliContext& ctx);
// The vehicle list as it stands; one not written yet holds FirstVehicle. False (said) when the list is
// damaged or cannot be read; for a command that would change it (`changing`), the message says that
// nothing has been.
bool LoadGarage(CliContext& ctx, Garage& garage, bool changing = false);

// A word for the shell's advice, quoted when it holds more than letters, digits and /._-+,:@.
std::string ShellWord(const std::string& word);
