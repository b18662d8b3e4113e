#pragma once

#include "calc/calccore.h"
#include "store/fillupstate.h"
#include "store/typeddate.h"

#include <optional>
#include <string>

class Database;
class Seam;

// A fill-up as it happened, for the main window's Add and the command line's add: its own date, a partial
// fill-up held for the next full one, a fill-up after a missed one, and a trip worked out from the
// odometer reading. The held partials and the last reading are kept beside the log (fillupstate.h).

struct FillUpKind {
    DateWord date = 0; // the fill-up's date; 0: today
    bool partial = false;
    bool missed = false; // a fill-up before this one was not logged
    // A caller that cannot ask (the command line, unless told to store anyway) refuses what would be a
    // question of whether the user meant it: a date in the future or far from the others, a lower
    // reading, the same fill-up again.
    bool refuseDoubts = false;
};

// The state beside `db`'s log for the log as it stands. False when the file cannot be used (`problem`
// says why): nothing may then be held, merged or counted from a reading.
bool CurrentFillUpState(Database& db, FillUpStateFile& file, FillUpState& now, std::string& problem);

enum class ReadingUse {
    Trip,  // `trip` is the reading less the last one
    First, // no reading before: it only starts the count
    Lower, // lower than the last one: a question
    Same,  // the same as the last: no distance
};
// The trip from an odometer reading in `unit` (0 miles, 1 kilometres); the last reading is taken in that
// unit.
ReadingUse TripFromReading(const OdometerReading& last, double reading, uint16_t unit, double& trip);

// The earliest and latest entry dates of the log's records (no date when it holds none). False when a
// read failed (reported).
bool LogDateBounds(Database& db, DateWord& earliest, DateWord& latest);
// What to ask about before storing a fill-up dated `date` ("The date 03.11.2027 is in the future."): in the
// future, or more than a year from every other date of the log. "" when nothing is.
std::string DateQuestion(DateWord date, DateWord today, DateWord earliest, DateWord latest,
                         const DateStyle& style);

struct AddEnd {
    enum class Kind {
        NotStored,   // answered No, refused or failed (said through the seam)
        Stored,      // `record` appended
        Held,        // a partial fill-up held
        ReadingKept, // only the odometer reading was kept
    };
    Kind kind = Kind::NotStored;
    int record = 0;
    DateWord date = 0;
    std::string line; // what the window's line and the command line say of it
};

// Apply for a fill-up whose first box is the odometer reading: the trip from the last reading takes the
// reading's place in the calculation. A first or lower reading gives no figures: it is said
// (`readingOnly` set) and Add keeps it. `entry` keeps the reading.
ApplyOutcome ApplyFromReading(CalcEntry& entry, CalcWorking& working, Database& db, Seam& seam,
                              bool& readingOnly);

// Add: asks, then stores the fill-up of the last Apply (`working`, with the distance of `tripText` in
// `entry.distUnit`) dated `kind.date`, merging the held partials into a full fill-up, or holds it when
// it is partial; the state beside the log follows in the same step. With `entry.odometer` and a first or
// lower reading, only the reading is kept (after a question). `complete` adds to the record before its
// one write (notes).
AddEnd AddFillUp(const CalcWorking& working, const CalcEntry& entry, const FillUpKind& kind, Database& db,
                 Seam& seam, const DateStyle& style, const std::function<void(TripRecord&)>& complete = {});

// Takes the held partial fill-ups back: they are no longer held, and the odometer count goes back to
// where it was before them. "" when done, else why nothing changed.
std::string TakeBackPartial(Database& db);

// A partial fill-up held while the log had another number of records than an add leaves (a restore,
// a rebuild, a merge or an import has changed the log since): "held while the log had 4 records; it has
// 2 now". It stays held, as it may still belong to the log, but is said wherever it shows and asked
// about before it is merged. "" when nothing is held or the log is the one it was held for.
std::string HeldElsewhereText(const FillUpStateFile& file, long long recordCount);

// "1 partial fill-up held: 120.00 miles, 30.00 litres" for the window's line; "" for none.
std::string HeldText(const HeldPartial& partial);
