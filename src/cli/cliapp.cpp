/*
 * Holds what the commands share: the lazily made seam and database, the registration of a command,
 * and the checks of typed values. AddCommand files a help entry and a parser callback that only
 * stores the command's body in ctx.run, so the work starts after the whole line has been read. A
 * body then opens the database with OpenReader or OpenWriter and checks record numbers against it.
 * Problems are worded here and go to standard error or back through an error string.
 */
#include "cli/cliapp.h"

#include "browse/dataunitcore.h"
#include "cli/consoleseam.h"
#include "store/datasets.h"
#include "store/oddprocs.h"

#include <cstdio>

// Defined here, where ConsoleSeam and Database are complete types, because the unique_ptr members
// need that to delete them. The database is declared after the seam and so is destroyed first,
// while the seam it was given still exists.
CliContext::CliContext() = default;
CliContext::~CliContext() = default;

// Takes folder as it stands at the first call; a later change of folder no longer reaches the
// seam.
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

std::string CliContext::Overview() const {
    std::string text =
        "usage: milebook-cli [-C DIR] COMMAND [ARGS...]\n\n"
        "Works on DIR/Milebook.dbf (default: the working directory) and never opens a window.\n\n"
        "Commands:\n";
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
    // Without a space find() gives npos, and substr then takes the whole synopsis as the name.
    const std::string name = synopsis.substr(0, synopsis.find(' '));
    std::string description;
    for (const std::string& line : summary) {
        description += (description.empty() ? "" : " ") + line;
    }
    CLI::App* command = app.add_subcommand(name, description);
    ctx.help.push_back({name, synopsis, std::move(summary)});
    // The callback keeps a reference to ctx, which must therefore outlive the parsing.
    command->callback([&ctx, body = std::move(body)] { ctx.run = body; });
    return command;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "milebook-cli: %s\n", message.c_str());
    return 1;
}

bool SixDigits(const std::string& text) {
    bool digits = text.size() == 6;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
    }
    return digits;
}

std::optional<uint16_t> TypedDate(const std::string& option, const std::string& text, std::string& error) {
    // Text that is not six digits skips ParseEntryDate and goes into the validity test as 0.
    const DateWord date = SixDigits(text) ? ParseEntryDate(text) : 0;
    if (!IsValidDateWord(date)) {
        error = option + " " + text +
                ": not a valid date; dates are typed as DDMMYY, as 050124 for 5 January 2024";
        return std::nullopt;
    }
    return date;
}

void AddRecordNumber(CLI::App* command, std::string& number) {
    // CLI11 writes into number while parsing, so the string must still exist then. In the check an
    // empty result means accepted.
    command->add_option("N", number, "record number")
        ->required()
        ->check(
            [](const std::string& text) {
                return ReadRecordNumber(text) ? std::string() : "'" + text + "' is not a record number";
            },
            "NUMBER");
}

std::optional<int> RecordInFile(Database& db, const std::string& number) {
    const auto wanted = ReadRecordNumber(number);
    const int last = db.LastRecordNumber();
    // The range is tested before the cast to int. With no records last is 0, so each number is
    // refused.
    if (!wanted || *wanted < 1 || *wanted > last) {
        Fail("record " + number + " does not exist: the database holds " +
             (last == 0 ? std::string("no records") : "records 1 to " + std::to_string(last)));
        return std::nullopt;
    }
    return static_cast<int>(*wanted);
}

bool BoxAmount(const std::string& name, const std::string& text, double limit, size_t maxChars,
               std::string& error) {
    std::string box;
    for (char c : text) {
        // Replays the text as typing: for "12.5" the point is tested against "12" and the 5
        // against "12.". Backspace, Tab and Delete are refused first, as they are editing keys and
        // not part of a number. An empty text passes.
        if (c == KeyBackspace || c == KeyTab || c == KeyDelete || !RealKeyAccepts(box, c, limit)) {
            error = name + " '" + text + "' is not accepted: digits and one point, at most 9999.99";
            return false;
        }
        box += c;
    }
    if (box.size() > maxChars) {
        error = name + " '" + text + "' is not accepted: at most " + (maxChars == 7 ? "seven" : "eight") +
                " characters";
        return false;
    }
    return true;
}

bool OpenWriter(Database& db) {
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
