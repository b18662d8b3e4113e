#pragma once

#include "average/averagecore.h"
#include "store/records.h"

#include <functional>
#include <string>

namespace CLI {
class App;
}
class CliContext;
class ConsoleSeam;
class Database;
struct CalcEntry;
struct CalcWorking;
struct MaintCounts;

// The pieces that several commands share. Each says which commands use it; a piece of one command stays
// in that command's file under src/cli/commands.

// calc and add: the three numbers of a fill-up and how they are meant.
struct TripArgs {
    std::string distance;
    std::string fuel;
    std::string cost;
    bool km = false;
    bool perLitre = false;
};

// Adds DIST FUEL COST, --km and --per-litre to `command`.
void AddTripArgs(CLI::App* command, TripArgs& trip);

// A number as the calculator's boxes admit it: key by key, at most seven characters.
bool TypedAmount(const std::string& name, const std::string& text, std::string& error);

// Runs the calculator's Apply on the three numbers and shows its warnings. False when it stopped before
// the figures, with the reason in `error` (empty when the seam has already said it).
bool Calculate(const TripArgs& trip, const HeaderRecord& header, ConsoleSeam& seam, CalcEntry& entry,
               CalcWorking& working, std::string& error);

// list, average, stats and export: a date range whose bounds may each be left open.
struct RangeArgs {
    std::string from;
    std::string to;
};

// Adds --from and --to to `command`.
void AddRangeArgs(CLI::App* command, RangeArgs& range);

// The range as date words, an open bound as the first or last date there is. False with the reason in
// `error` when a bound is not a date.
bool RangeDates(const RangeArgs& range, DateWord& from, DateWord& to, std::string& error);

// The averages window's Apply on the typed range, and the texts it would show in its date boxes.
struct AverageRun {
    AveragesState state;
    std::string fromText;
    std::string toText;
};

// Opens the database to read and runs the Apply. False (and said) when a bound is not a date, the
// database cannot be opened or the Apply stops.
bool RunAverages(Database& db, const RangeArgs& range, AverageRun& run);

// add and note: a note line as Milebook.dbf stores it (Windows-1252, at most 60 characters). False with
// the reason in `error` otherwise.
bool NoteToStore(const std::string& note, std::string& stored, std::string& error);

// amend, mark and note: opens the database, reads record N (said when there is none), lets `change`
// complete it (false: refused, already said) and writes it back once with today's amend date, as a save
// in the browser does. The exit status.
int ChangeRecord(CliContext& ctx, const std::string& number, const std::function<bool(TripRecord&)>& change);

// backup and rebuild: the counts the backup window shows ("Old Records"; with `all`, also "New Records"
// and "Garbage").
void PrintCounts(const MaintCounts& counts, bool all);

// backup, restore and rebuild: leaving writes record 0, as leaving the program does, so the backup date
// is kept. The exit status: 0 only when the command was done and the close succeeded.
int FinishMaintenance(Database& db, bool done);
