#include "import/fillups.h"

#include "import/messages.h"
#include "import/pricecheck.h"
#include "import/rawrows.h"

#include "store/calendar.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double ValueLimit = 9999.99; // the largest figure the entry boxes admit

// A partial run of rows and the full row that ends it: one record. `kept[first]` to `kept[last]`.
struct Group {
    uint32_t first = 0, last = 0; // into `kept`; the last is the full row unless `trailing`
    bool trailing = false;        // partial rows with no full one after them
};

// The units of the fill-ups: from the columns, from the rows' own unit words, or as the economy column
// proves them. None where nothing has settled them yet.
struct FillUpUnits {
    Unit distance = Unit::None;
    Unit volume = Unit::None; // None with per-row volume units: each row's own
};

// Whether the rows are newest first: their dates never increase, and the last is earlier than the first.
bool NewestFirst(const BigTable<RawRow>& raw) {
    if (raw.size() < 2 || raw.front().date <= raw.back().date) {
        return false;
    }
    for (size_t i = 1; i < raw.size(); ++i) {
        if (!raw[i - 1].bad && !raw[i].bad && raw[i].date > raw[i - 1].date) {
            return false;
        }
    }
    return true;
}

// Works out each row's distance from the readings where the file has an odometer (where it has a distance
// column too, the reading decides, and a distance that disagrees is warned of; a row with no reading keeps
// its distance), sets aside the first row when it only gives the starting reading, and keeps (as indexes
// into `raw`) the rows that become fill-ups. A reading that goes back, or a later reading on an earlier
// date, is the row's error. Settles the distance unit the rows' own unit words agree on. False with the
// plan's fileError when two rows give their distances in different units.
bool KeepFillUps(BigTable<RawRow>& raw, const ColumnMap& map, std::vector<uint32_t>& kept, Unit& distanceUnit,
                 ImportPlan& plan) {
    const bool odometer = map.Has(Field::Odometer);
    const bool tripColumn = map.Has(Field::Distance);
    std::optional<double> lastReading;
    DateWord lastReadingDate = 0;
    int lastReadingLine = 0;
    kept.reserve(raw.size());
    distanceUnit = map.Has(Field::DistanceUnit) ? Unit::None : map.distance;
    int distanceUnitLine = 0;
    bool chargedSince = false; // an electric charge since the last fill-up kept
    for (size_t i = 0; i < raw.size(); ++i) {
        RawRow& r = raw[i];
        if (!r.bad && r.distanceUnit != Unit::None) {
            if (distanceUnit == Unit::None) {
                distanceUnit = r.distanceUnit;
                distanceUnitLine = r.line;
            } else if (distanceUnit != r.distanceUnit) {
                plan.fileError = "the distances are in one unit on line " + std::to_string(distanceUnitLine) +
                                 " and in another on line " + std::to_string(r.line);
                return false;
            }
        }
        const bool start = i == 0 && (r.first || (odometer && r.hasReading) || (!tripColumn && odometer));
        // A charge's reading does not end a fill-up's distance: the next fill-up's runs from the one before.
        const std::optional<double> readingBefore = lastReading;
        const DateWord readingDateBefore = lastReadingDate;
        const int readingLineBefore = lastReadingLine;
        if (odometer && r.hasReading) {
            if (lastReading && r.reading < *lastReading) {
                if (!r.bad) {
                    plan.rowErrors.push_back({r.line, "the odometer reading " + NumberText(r.reading) +
                                                          " goes back from " + NumberText(*lastReading)});
                }
                r.bad = true;
            } else if (lastReading && !r.bad && r.date < lastReadingDate) {
                plan.rowErrors.push_back(
                    {r.line, "the date is before line " + std::to_string(lastReadingLine) +
                                 "'s, but the odometer reading " + NumberText(r.reading) + " is after its " +
                                 NumberText(*lastReading)});
                r.bad = true;
            } else if (lastReading) {
                const double fromReadings = Round48(r.reading - *lastReading);
                if (tripColumn && !r.bad && r.distance > 0 && std::fabs(r.distance - fromReadings) > 1.0) {
                    plan.warnings.push_back("line " + std::to_string(r.line) + ": the distance " +
                                            NumberText(r.distance) + " is not the " +
                                            NumberText(fromReadings) +
                                            " between the odometer readings, which is used");
                }
                r.distance = fromReadings;
            }
            lastReading = r.reading;
            lastReadingDate = r.date;
            lastReadingLine = r.line;
        } else if (lastReading && !r.bad) {
            *lastReading = Round48(*lastReading + r.distance); // a row with no reading: its distance counts
        }
        if (start) {
            plan.startLine = r.line;
            continue;
        }
        if (r.charge && !r.bad) {
            lastReading = readingBefore;
            lastReadingDate = readingDateBefore;
            lastReadingLine = readingLineBefore;
            // Energy that is not fuel: the next fill-up's distance was partly driven on it.
            plan.warnings.push_back(
                "line " + std::to_string(r.line) +
                ": an electric charge, not stored; the next fill-up's economy is left out of the averages");
            chargedSince = true;
            continue;
        }
        if (chargedSince && !r.bad) {
            r.missed = true;
            chargedSince = false;
        }
        if (r.first) {
            r.missed = true; // a first fill-up in the middle starts the economy afresh
        }
        if (!r.bad && IsNearZero(r.volume)) {
            plan.rowErrors.push_back({r.line, "the fuel is zero"});
            r.bad = true;
        }
        if (!r.bad) {
            kept.push_back(static_cast<uint32_t>(i));
        }
    }
    return true;
}

// A file whose every fill-up is marked partial never had its full-tank mark used: asked, or with the
// answer every row is read as full. False with the plan's fileError and question.
bool SettleAllPartial(BigTable<RawRow>& raw, const std::vector<uint32_t>& kept, const ColumnMap& map,
                      const ImportOptions& options, ImportPlan& plan) {
    const bool marked = map.Has(Field::Partial) || map.Has(Field::Full) || map.Has(Field::FillType);
    const bool allPartial =
        kept.size() >= 2 && std::all_of(kept.begin(), kept.end(), [&](uint32_t k) { return raw[k].partial; });
    if (options.allFull) {
        for (uint32_t k : kept) {
            raw[k].partial = false;
        }
        plan.warnings.push_back("every row is read as a full fill-up, whatever its full-tank mark says");
        return true;
    }
    if (marked && allPartial && plan.rowErrors.empty()) {
        plan.fileError = "every one of the file's " + std::to_string(kept.size()) +
                         " fill-ups is marked partial, so they would make one record: the full-tank mark "
                         "looks unused";
        plan.question = ImportQuestion::AllPartial;
        return false;
    }
    return true;
}

// Groups the kept rows: each run of partial fill-ups goes with the full one after it.
BigTable<Group> GroupPartials(const BigTable<RawRow>& raw, const std::vector<uint32_t>& kept) {
    BigTable<Group> groups;
    groups.reserve(kept.size());
    uint32_t groupStart = 0;
    for (uint32_t k = 0; k < kept.size(); ++k) {
        if (!raw[kept[k]].partial) {
            groups.push_back({groupStart, k, false});
            groupStart = k + 1;
        }
    }
    if (groupStart < kept.size()) {
        groups.push_back({groupStart, static_cast<uint32_t>(kept.size() - 1), true});
    }
    return groups;
}

// How the economy the file gives with each full fill-up compares with the one worked out in the units
// `u` (within 2%): the fill-ups checked and the lines of those that disagree.
struct EconomyCheck {
    int checked = 0;
    std::vector<std::pair<int, double>> misfits; // each line and the economy worked out for it
    // Most fill-ups prove the units: at least one agrees, and at most one in five does not. A fill-up
    // after an unlogged one (an odometer jump) is a row to look at, not a reason to doubt the units.
    bool Proves() const {
        const int fits = checked - static_cast<int>(misfits.size());
        return fits > 0 && static_cast<int>(misfits.size()) * 5 <= checked;
    }
};

EconomyCheck CheckEconomy(const EconomyUnits& u, const BigTable<RawRow>& raw,
                          const std::vector<uint32_t>& kept, const BigTable<Group>& groups) {
    EconomyCheck check;
    for (const Group& g : groups) {
        const RawRow& last = raw[kept[g.last]];
        if (g.trailing || last.economy <= 0 || last.missed || last.invalid) {
            continue;
        }
        double distance = 0, volume = 0;
        for (size_t k = g.first; k <= g.last; ++k) {
            distance += raw[kept[k]].distance;
            volume += raw[kept[k]].volume;
        }
        if (distance <= 0 || volume <= 0) {
            continue;
        }
        const double expected = u.per100 ? 100 * volume / distance : u.factor * distance / volume;
        if (std::fabs(expected - last.economy) > 0.02 * expected + 0.01) {
            check.misfits.push_back({last.line, expected});
        }
        ++check.checked;
    }
    return check;
}

// Where the columns and the rows leave the units open and no row has an error, settles them as the one
// unit set of the layout that the app's economy column proves. False with the plan's fileError and
// question when none or several fit, or when the one that fits is gallons and the options do not say which.
bool ProveUnitsByEconomy(const BigTable<RawRow>& raw, const std::vector<uint32_t>& kept,
                         const BigTable<Group>& groups, const ColumnMap& map, const ImportOptions& options,
                         FillUpUnits& units, ImportPlan& plan) {
    const bool open =
        units.distance == Unit::None || (units.volume == Unit::None && !map.Has(Field::VolumeUnit));
    if (!open || !plan.rowErrors.empty()) {
        return true;
    }
    std::vector<const EconomyUnits*> fits;
    EconomyCheck proof;
    for (const EconomyUnits& u : map.economyUnits) {
        if ((units.distance != Unit::None && u.distance != units.distance) ||
            (units.volume != Unit::None && u.volume != units.volume)) {
            continue;
        }
        EconomyCheck check = CheckEconomy(u, raw, kept, groups);
        if (check.Proves()) {
            fits.push_back(&u);
            proof = std::move(check);
        }
    }
    if (fits.size() != 1) {
        const bool distanceOpen = units.distance == Unit::None;
        plan.fileError = std::string("the file does not say whether its ") +
                         (distanceOpen ? "distances are in miles or km" : "fuel is in litres or gallons") +
                         ", and its economy column does not prove it";
        plan.question = distanceOpen ? ImportQuestion::DistanceUnit : ImportQuestion::FuelUnit;
        return false;
    }
    units.distance = fits.front()->distance;
    units.volume = fits.front()->volume;
    for (const auto& [line, expected] : proof.misfits) {
        plan.warnings.push_back("line " + std::to_string(line) +
                                ": the file's own economy figure is not the " + NumberText(expected) +
                                " its distance and fuel give, as on the other rows: look for a fill-up that "
                                "was not logged before it");
    }
    if (NeedsGallonKind(units.volume) && options.gallons == GallonKind::None) {
        plan.fileError = GallonQuestion;
        plan.question = ImportQuestion::Gallons;
        return false;
    }
    return true;
}

// The figures of a group added up (the fuel in litres), its marks, and its rows' notes: the one row's
// note where only one has a note (where the plan's rows keep it), else the notes joined.
struct GroupSum {
    double distance = 0, litres = 0, cost = 0;
    bool missed = false, invalid = false;
    uint32_t noteAt = 0;
    size_t noteSize = 0;
    bool joined = false;
    std::string notes; // when joined
};

GroupSum SumGroup(const Group& g, const BigTable<RawRow>& raw, const std::vector<uint32_t>& kept,
                  Unit volumeUnit, GallonKind gallons, const ImportRows& rows) {
    GroupSum sum;
    for (size_t k = g.first; k <= g.last; ++k) {
        const RawRow& r = raw[kept[k]];
        const Unit unit = r.volumeUnit == Unit::None ? volumeUnit : r.volumeUnit;
        sum.distance = Round48(sum.distance + r.distance);
        sum.litres = Round48(
            sum.litres + (unit == Unit::Litres ? r.volume : Round48(r.volume * LitresPer(unit, gallons))));
        sum.cost = Round48(sum.cost + r.cost);
        sum.missed = sum.missed || r.missed;
        sum.invalid = sum.invalid || r.invalid;
        if (r.noteSize == 0) {
            continue;
        }
        if (sum.noteSize == 0 && !sum.joined) {
            sum.noteAt = r.noteAt;
            sum.noteSize = r.noteSize;
            continue;
        }
        if (!sum.joined) {
            sum.notes = rows.NoteText(sum.noteAt, sum.noteSize);
            sum.joined = true;
        }
        sum.notes += "; ";
        sum.notes += rows.NoteText(r.noteAt, r.noteSize);
    }
    if (sum.joined) {
        sum.noteSize = sum.notes.size();
    }
    return sum;
}

// Why a record is what it is, for its first note: the partial fill-ups it holds and why it is marked
// Invalid. Empty for a plain full fill-up.
std::string WhyNote(const Group& g, int partials, const GroupSum& sum) {
    if (g.trailing) {
        return partials == 1
                   ? "Invalid: a partial fill-up with no full one after it"
                   : "Invalid: " + std::to_string(partials) + " partial fill-ups with no full one after them";
    }
    if (sum.invalid) {
        return std::string(partials > 0 ? "Holds " + std::to_string(partials) + " partial; " : "") +
               "Invalid: so marked in the file";
    }
    if (sum.missed) {
        return std::string(partials > 0 ? "Holds " + std::to_string(partials) + " partial; " : "") +
               "Economy left out: a fill-up before was not logged";
    }
    if (partials > 0) {
        return "Holds " + std::to_string(partials) + " partial fill-up" + (partials == 1 ? "" : "s");
    }
    return "";
}

// A distance too long for one record, named with the fill-ups it runs between and what can be done.
std::string GapError(const BigTable<RawRow>& raw, const std::vector<uint32_t>& kept, const Group& g,
                     double distance) {
    const RawRow& last = raw[kept[g.last]];
    std::string error =
        "the distance " + NumberText(distance) + " is over 9999.99, the most one record holds";
    if (kept[g.first] == 0) {
        return error;
    }
    const RawRow& before = raw[kept[g.first] - 1];
    error += ": it runs from line " + std::to_string(before.line) + " (" + DateText(before.date, 0) +
             ") to line " + std::to_string(last.line) + " (" + DateText(last.date, 0) +
             "); add the fill-ups between them to the file";
    // Without readings a distance cannot start afresh: the first row of a file is a fill-up too.
    if (!last.hasReading) {
        return error;
    }
    return error + ", or import the rows to line " + std::to_string(before.line) + " and those from line " +
           std::to_string(raw[kept[g.first]].line) +
           " on as two files, the second starting afresh at its first "
           "reading";
}

// Makes a record of each group, on the date of its last row, into the plan's rows; a group whose figures
// are zero or past what the entry boxes admit is that row's error instead.
void BuildRecords(const BigTable<RawRow>& raw, const std::vector<uint32_t>& kept,
                  const BigTable<Group>& groups, const FillUpUnits& units, const ImportOptions& options,
                  ImportPlan& plan) {
    const double limit = Round48(ValueLimit);
    plan.rows.reserve(groups.size());
    plan.rowLines.reserve(groups.size());
    for (const Group& g : groups) {
        const RawRow& last = raw[kept[g.last]];
        GroupSum sum = SumGroup(g, raw, kept, units.volume, options.gallons, plan.rows);
        std::string error;
        if (IsNearZero(sum.distance)) {
            error = "the distance is zero";
        } else if (sum.distance > limit) {
            error = GapError(raw, kept, g, sum.distance);
        } else if (sum.litres > limit) {
            error = "the fuel " + NumberText(sum.litres) + " is over 9999.99";
        } else if (sum.cost > limit) {
            error = "the cost " + NumberText(sum.cost) + " is over 9999.99";
        }
        if (!error.empty()) {
            plan.rowErrors.push_back({last.line, error});
            continue;
        }
        const int rowsInGroup = static_cast<int>(g.last - g.first + 1);
        const int partials = rowsInGroup - (g.trailing ? 0 : 1);
        const std::string why = WhyNote(g, partials, sum);
        // After a missed fill-up the record counts in the totals; only its economy is left out.
        const bool marked = g.trailing || sum.invalid;
        const uint16_t marks =
            static_cast<uint16_t>((sum.missed && !g.trailing ? TripRecord::AfterMissedMark : 0) |
                                  (partials > 0 && !g.trailing ? TripRecord::MergedPartialMark : 0));
        if (sum.noteSize > TripRecord::NoteCapacity) {
            plan.warnings.push_back("line " + std::to_string(last.line) +
                                    ": the note is cut to 60 characters");
            sum.noteSize = TripRecord::NoteCapacity;
        }
        // The row's own note is kept already; a reason first, or joined notes, are kept now.
        uint32_t notesAt = sum.noteAt;
        size_t whySize = 0;
        if (!why.empty() || sum.joined) {
            whySize = std::min<size_t>(why.size(), TripRecord::NoteCapacity);
            const std::string_view own =
                sum.joined ? std::string_view(sum.notes) : plan.rows.NoteText(sum.noteAt, sum.noteSize);
            std::string text = why.substr(0, whySize);
            text.append(own.substr(0, sum.noteSize));
            notesAt = plan.rows.AddNote(text);
        }
        plan.rows.Add(sum.distance, units.distance == Unit::Km ? 1 : 0, sum.litres, sum.cost,
                      rowsInGroup == 1 && last.costFromPrice ? 1 : 0, last.date, marked ? 1 : 0, notesAt,
                      why.empty() ? sum.noteSize : whySize, why.empty() ? 0 : sum.noteSize, marks);
        plan.mergedPartials += g.trailing ? 0 : partials;
        plan.markedInvalid += marked ? 1 : 0;
        plan.afterMissed += (marks & TripRecord::AfterMissedMark) != 0 ? 1 : 0;
        plan.rowLines.push_back(last.line);
    }
}

} // namespace

void ReadFillUps(const std::vector<const CsvRow*>& rows, const ColumnMap& map, const ImportOptions& options,
                 ImportPlan& plan) {
    // Each row's figures, every row checked, the first included.
    BigTable<RawRow> raw;
    raw.reserve(rows.size());
    SettleCurrencyColumn(rows, map, plan);
    for (const CsvRow* row : rows) {
        RawRow r;
        if (!ReadRawRow(*row, map, options, r, plan)) {
            return;
        }
        raw.push_back(std::move(r));
    }
    if (!CheckPriceColumn(raw, map, options, plan)) {
        return;
    }
    // A newest-first file is read from its end, so that its rows come in date order; any other keeps its
    // order (a log whose dates were amended is exported in its own order).
    if (NewestFirst(raw)) {
        std::reverse(raw.begin(), raw.end());
    }

    std::vector<uint32_t> kept; // into raw: the rows that become fill-ups
    FillUpUnits units;
    if (!KeepFillUps(raw, map, kept, units.distance, plan)) {
        return;
    }
    if (!SettleAllPartial(raw, kept, map, options, plan)) {
        return;
    }
    const BigTable<Group> groups = GroupPartials(raw, kept);
    units.volume = map.volume;
    if (!ProveUnitsByEconomy(raw, kept, groups, map, options, units, plan)) {
        return;
    }
    if (units.distance == Unit::None || (units.volume == Unit::None && !map.Has(Field::VolumeUnit))) {
        return; // rows with errors left the units unproved; the plan is refused for those errors
    }
    BuildRecords(raw, kept, groups, units, options, plan);
}
