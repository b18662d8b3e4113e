/*
 * Holds what the commands of one milebook-cli run share. AddCommand records each command for the
 * overview and has the parser store its body in the context; the body runs later, once the folder
 * is settled, and reaches the log through the context's lazily made seam and database. Commands
 * open that database with OpenWriter or OpenReader, report refusals through Fail, and turn the
 * outcome into an exit status. The folder must be final before the first call of Seam or Db, since
 * both keep the value they were built with.
 */
#include "cli/clirun.h"

#include "cli/consoleseam.h"
#include "cli/typedvalues.h"
#include "garage/garage.h"
#include "maint/maintcounts.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>

// Constructor and destructor are defined here because the header only forward-declares ConsoleSeam
// and Database, and unique_ptr needs the complete types to delete them.
CliContext::CliContext() = default;
// Members go in reverse order of declaration, so the database is destroyed before the seam it was
// given.
CliContext::~CliContext() = default;

ConsoleSeam& CliContext::Seam() {
    if (!seam_) {
        seam_ = std::make_unique<ConsoleSeam>(folder);
    }
    return *seam_;
}

Database& CliContext::Db() {
    if (!db_) {
        db_ = std::make_unique<Database>(folder, Seam());
    }
    return *db_;
}

bool CliContext::InDoubt() const {
    // Asks without making a seam: a run that never needed one has no change in doubt.
    return seam_ && seam_->inDoubt;
}

std::string CliContext::Overview() const {
    std::string text =
        "usage: milebook-cli [-C DIR | --vehicle NAME] COMMAND [ARGS...]\n"
        "       milebook-cli help [COMMAND]\n\n"
        "Runs one command on a log, Milebook.dbf, and never opens a window. The log is DIR's with -C,\n"
        "or that of the vehicle NAME of the vehicle list with --vehicle. Without either it is the\n"
        "working directory's when there is one (or a Milebook.Bak there), else the one the window opens:\n"
        "the vehicle used last in the vehicle list ($XDG_CONFIG_HOME/milebook/garage), else ~/Milebook.\n"
        "A command that changes a log found outside the working directory names its folder; init\n"
        "without -C makes its log in the working directory. help COMMAND (or COMMAND --help) prints its\n"
        "options and an example.\n\n"
        "Commands:\n";
    // Width of the synopsis column after the two-space indent: a synopsis of 10 characters gets 20
    // spaces, so its summary starts after 32 characters, as do the continuation lines. One of
    // exactly 30 already moves its summary to the next line.
    constexpr size_t Column = 30;
    for (const HelpEntry& entry : help) {
        text += "  " + entry.synopsis;
        // A long synopsis gets a line of its own; the summary then starts under the column.
        if (entry.synopsis.size() < Column) {
            text += std::string(Column - entry.synopsis.size(), ' ');
        } else {
            text += "\n" + std::string(Column + 2, ' ');
        }
        for (size_t i = 0; i < entry.summary.size(); ++i) {
            text += (i == 0 ? "" : std::string(Column + 2, ' ')) + entry.summary[i] + "\n";
        }
    }
    return text +
           "\nDates are typed as DDMMYY (5 January 2024 is 050124). Reports are the clipboard texts of "
           "the windows.\nExit status: 0 done, 1 refused or failed, 2 usage.\n";
}

CLI::App* AddCommand(CLI::App& app, CliContext& ctx, const std::string& synopsis,
                     std::vector<std::string> summary, std::function<int()> body) {
    // The first word is the command's name: "show N [--json]" gives "show". Without a space, find
    // returns npos and substr keeps the whole synopsis.
    const std::string name = synopsis.substr(0, synopsis.find(' '));
    std::string description;
    for (const std::string& line : summary) {
        description += (description.empty() ? "" : " ") + line;
    }
    CLI::App* command = app.add_subcommand(name, description);
    ctx.help.push_back({name, synopsis, std::move(summary)});
    // Parsing only stores the body, so that the caller can still choose the folder or refuse the
    // line before anything runs. The context is captured by reference and must outlive the parse.
    command->callback([&ctx, body = std::move(body)] { ctx.run = body; });
    return command;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "milebook-cli: %s\n", ControlsShown(message).c_str());
    return 1;
}

int FailInDoubt(const std::string& what, const std::string& look) {
    return Fail("the disk failed before " + what + " was known to be on it: the change may or may not " +
                "have been made; look with " + look + " before running the command again");
}

namespace {
std::string writerNote; // one run, one note
} // namespace

void SetWriterNote(std::string note) {
    // An empty note clears one left by an earlier run in the same process.
    writerNote = std::move(note);
}

bool OpenWriter(Database& db) {
    if (!writerNote.empty()) {
        std::fprintf(stderr, "milebook-cli: %s\n", writerNote.c_str());
        // Cleared once said, so that a second open in the same run does not repeat it.
        writerNote.clear();
    }
    db.OpenDatabase();
    return db.IsOpen();
}

bool OpenReader(Database& db) {
    if (!db.OpenForReading()) {
        return false;
    }
    if (db.LockedByOther()) {
        std::fprintf(stderr,
                     "milebook-cli: warning: Milebook has %s open; settings changed in the open "
                     "window may not be saved yet\n",
                     db.PathOf(DatabaseFileName).c_str());
    }
    return true;
}

int ChangeRecord(CliContext& ctx, const std::string& number, const std::function<bool(TripRecord&)>& change) {
    Database& db = ctx.Db();
    ConsoleSeam& seam = ctx.Seam();
    if (!OpenWriter(db)) {
        return 1;
    }
    const std::optional<int> wanted = RecordInFile(db, number);
    if (!wanted) {
        return 1;
    }
    const int n = *wanted;
    // A reference to the database's own buffer: `change` edits in place what WriteRecord then
    // writes.
    TripRecord& record = db.RecordBuffer;
    db.ReadRecord(n, record);
    if (!db.IoOk) {
        return 1;
    }
    if (!change(record)) {
        return 1;
    }
    // Stamped after `change`, so today's date replaces whatever amend date the record held.
    record.SetAmendDate(DateWordOf(seam.Today()));
    db.WriteRecord(n, record);
    if (!db.IoOk) {
        db.CloseFile();
        return Fail("record " + std::to_string(n) + " has not been written; nothing has been changed");
    }
    db.CloseDatabase();
    // IoOk is tested again because the close can fail after the write succeeded; by then the
    // record may be on the disk, so the message cannot say that nothing changed.
    if (!db.IoOk) {
        return FailInDoubt("record " + std::to_string(n), "`milebook-cli show " + std::to_string(n) + "`");
    }
    // A failure the seam noted makes the status 1 even though the record was written and closed.
    return seam.failed ? 1 : 0;
}

void PrintCounts(const MaintCounts& counts, bool all) {
    std::printf("Old Records: %lld\n", counts.oldRecords);
    if (all) {
        std::printf("New Records: %lld\nGarbage: %lld\n", counts.newRecords, counts.garbage);
    }
}

int FinishMaintenance(Database& db, bool done) {
    if (done) {
        // The change is made, its header included; the file was only read since: nothing to write.
        db.CloseFile();
        return 0;
    }
    db.CloseDatabase();
    return 1;
}

// The folder this run works on, as the first vehicle of a list that is not written yet: only when it
// holds a database, named after the vehicle its log names.
std::optional<Vehicle> FirstVehicle(CliContext& ctx) {
    // Made absolute because the folder goes into a vehicle entry, where "." would depend on the
    // directory of a later run.
    const std::string folder = AbsoluteFolder(ctx.folder);
    struct stat st {};
    if (stat((folder + "/" + DatabaseFileName).c_str(), &st) != 0) {
        return std::nullopt;
    }
    // A database of its own, closed again below, so that the context's Db() is neither made nor
    // opened by this look.
    Database db(folder, ctx.Seam());
    if (!db.OpenForReading()) {
        return std::nullopt;
    }
    const std::string name = LogVehicleName(db.Header);
    db.CloseFile();
    return Vehicle{name, folder};
}

// The list as it stands; a list not written yet holds the first vehicle. False (said) when the list is
// damaged or cannot be read.
bool LoadGarage(CliContext& ctx, Garage& garage, bool changing) {
    const GarageLoad load = GarageFile(GarageFolder()).Load();
    if (load.state == GarageState::Damaged || load.state == GarageState::Unreadable) {
        Fail(load.problem +
             (load.state == GarageState::Damaged
                  ? "; mend it, or start the program to rebuild it from the vehicles it holds"
                  : "") +
             (changing ? "; nothing has been changed" : ""));
        return false;
    }
    // Assigned only past the refusal above, so a false return leaves the caller's garage as it
    // was.
    garage = load.garage;
    if (load.state == GarageState::Missing) {
        // The first vehicle is added in memory only; without a readable log the list stays as
        // loaded, which is still a success.
        if (const auto first = FirstVehicle(ctx)) {
            garage.vehicles.push_back(*first);
        }
    }
    return true;
}

std::string ShellWord(const std::string& word) {
    for (char c : word) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        if (std::strchr("/._-+,:@", c) == nullptr && !std::isalnum(static_cast<unsigned char>(c))) {
            std::string quoted = "'";
            for (char q : word) {
                // A single quote cannot be escaped inside single quotes, so the quoting is closed,
                // an escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
                quoted += q == '\'' ? std::string("'\\''") : std::string(1, q);
            }
            return quoted + "'";
        }
    }
    return word;
}
