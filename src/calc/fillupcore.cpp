#include "calc/fillupcore.h"

#include "store/calendar.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/showmess.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ValidDataRequired = 1; // ShowInfo's second line "Valid Data Required."
constexpr long FarDays = 366;        // further than this from every other fill-up is asked about

std::string UnitWord(uint16_t unit) {
    return unit != 0 ? " km" : " miles";
}

// A trip as the distance box would hold it: two decimals and a point.
std::string TripText(double trip) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", trip);
    return text;
}

std::string Unfinished(const std::string& reason) {
    return reason.empty() ? std::string() : reason + "; nothing has been changed";
}

// Asks whether the user meant it, or refuses where nobody can be asked.
bool Meant(Seam& seam, const FillUpKind& kind, const std::string& doubt, const std::string& question) {
    if (kind.refuseDoubts) {
        seam.ShowInfo(doubt + " Nothing was stored.", ValidDataRequired);
        return false;
    }
    return seam.AskYesNoNoFirst(doubt + " " + question, 0) != "No";
}

bool SameFillUp(const TripRecord& a, const TripRecord& b) {
    return a.EntryDate() == b.EntryDate() && a.Distance() == b.Distance() &&
           a.FuelLitres() == b.FuelLitres() && a.FuelCost() == b.FuelCost() &&
           (a.DistUnit() != 0) == (b.DistUnit() != 0);
}

} // namespace

bool CurrentFillUpState(Database& db, FillUpStateFile& file, FillUpState& now, std::string& problem) {
    const long long count = db.Header.RecordCount();
    switch (LoadFillUpState(db.Io(), db.PathOf(FillUpStateFileName), file, problem)) {
    case StateLoad::Missing:
        file = FillUpStateFile::Only({}, count);
        now = {};
        return true;
    case StateLoad::Read:
        now = file.For(count);
        return true;
    case StateLoad::Damaged:
    case StateLoad::Unreadable:
        break;
    }
    return false;
}

ReadingUse TripFromReading(const OdometerReading& last, double reading, uint16_t unit, double& trip) {
    if (!last.known) {
        return ReadingUse::First;
    }
    const double before = DistanceInUnit(last.reading, last.unit, unit);
    if (IsNearZero(reading - before)) {
        return ReadingUse::Same;
    }
    if (reading < before) {
        return ReadingUse::Lower;
    }
    trip = Round48(reading - before);
    return ReadingUse::Trip;
}

bool LogDateBounds(Database& db, DateWord& earliest, DateWord& latest) {
    earliest = 0;
    latest = 0;
    TripRecord record;
    db.SeekRecord(1);
    int n = 1;
    while (db.ReadNextRecord(record)) {
        const DateWord date = record.EntryDate();
        if (IsValidDateWord(date) && record.GarbageFlag() == 0) {
            earliest = earliest == 0 || date < earliest ? date : earliest;
            latest = date > latest ? date : latest;
        }
        ++n;
    }
    if (db.ScanError() != 0) {
        db.Ui().ShowErrorBox(FileErrorText(n));
        return false;
    }
    return true;
}

std::string DateQuestion(DateWord date, DateWord today, DateWord earliest, DateWord latest,
                         const DateStyle& style) {
    const std::string text = TypedDateText(date, style);
    if (IsValidDateWord(today) && date > today) {
        return "The date " + text + " is in the future.";
    }
    if (!IsValidDateWord(earliest) || !IsCalendarDate(earliest) || !IsCalendarDate(latest)) {
        return {};
    }
    const long day = DayNumber(UnpackDate(date));
    if (DayNumber(UnpackDate(earliest)) - day > FarDays || day - DayNumber(UnpackDate(latest)) > FarDays) {
        return "The date " + text + " is more than a year from the log's other fill-ups (" +
               TypedDateText(earliest, style) + " to " + TypedDateText(latest, style) + ").";
    }
    return {};
}

ApplyOutcome ApplyFromReading(CalcEntry& entry, CalcWorking& working, Database& db, Seam& seam,
                              bool& readingOnly) {
    readingOnly = false;
    if (!entry.odometer) {
        return ApplyTrip(entry, working, db.Header, seam);
    }
    ApplyOutcome out;
    working.Applied.reset();
    out.focus = CalcBox::Distance;
    FillUpStateFile file;
    FillUpState now;
    std::string problem;
    if (!CurrentFillUpState(db, file, now, problem)) {
        seam.ShowInfo(problem, ValidDataRequired);
        return out;
    }
    if (entry.distanceText.empty()) {
        entry.distanceText = "0";
    }
    double reading = 0;
    if (!ReadBoxNumber(entry.distanceText, reading, seam)) {
        return out;
    }
    double trip = 0;
    switch (TripFromReading(now.odometer, reading, entry.distUnit > 0 ? 1 : 0, trip)) {
    case ReadingUse::First:
        seam.ShowInfo("The first odometer reading only starts the count: Add keeps it.", 0);
        readingOnly = true;
        return out;
    case ReadingUse::Lower:
        seam.ShowInfo(
            "The odometer reading is lower than the last one, " +
                PanelFigure(
                    DistanceInUnit(now.odometer.reading, now.odometer.unit, entry.distUnit > 0 ? 1 : 0), 2) +
                ".",
            ValidDataRequired);
        readingOnly = true;
        return out;
    case ReadingUse::Same:
        seam.ShowInfo("No Trip Distance Entered.", ValidDataRequired);
        return out;
    case ReadingUse::Trip:
        break;
    }
    if (trip > Round48(EntryLimit)) {
        seam.ShowInfo("The trip since the last reading, " + PanelFigure(trip, 2) + ", is over 9999.99.",
                      ValidDataRequired);
        return out;
    }
    CalcEntry tripEntry = entry;
    tripEntry.distanceText = TripText(trip);
    tripEntry.odometer = false;
    out = ApplyTrip(tripEntry, working, db.Header, seam);
    entry.fuelText = tripEntry.fuelText;
    entry.costText = tripEntry.costText;
    if (working.Applied) {
        working.Applied = entry;
    }
    return out;
}

AddEnd AddFillUp(const CalcWorking& working, const CalcEntry& entry, const FillUpKind& kind, Database& db,
                 Seam& seam, const DateStyle& style, const std::function<void(TripRecord&)>& complete) {
    AddEnd end;
    FillUpStateFile file;
    FillUpState now;
    std::string problem;
    if (!CurrentFillUpState(db, file, now, problem)) {
        seam.ShowInfo(problem + "; nothing was stored", ValidDataRequired);
        return end;
    }
    const long long count = db.Header.RecordCount();
    const DateWord today = DateWordOf(seam.Today());
    const DateWord date = kind.date != 0 ? kind.date : today;
    const uint16_t unit = entry.distUnit > 0 ? 1 : 0;
    double reading = 0;
    double trip = working.TypedDistance;
    std::string tripText = entry.distanceText;
    if (entry.odometer) {
        if (!ReadBoxNumber(entry.distanceText, reading, seam)) {
            return end;
        }
        const ReadingUse use = TripFromReading(now.odometer, reading, unit, trip);
        if (use == ReadingUse::First || use == ReadingUse::Lower) {
            const std::string readingText = PanelFigure(reading, 2);
            if (use == ReadingUse::First
                    ? seam.AskYesNo("Do you want to KEEP odometer reading " + readingText +
                                        " to count the next trip from.",
                                    0) == "No"
                    : !Meant(
                          seam, kind,
                          "The odometer reading " + readingText + " is lower than the last one, " +
                              PanelFigure(DistanceInUnit(now.odometer.reading, now.odometer.unit, unit), 2) +
                              ".",
                          "Do you want to count the next trip from " + readingText + ".")) {
                return end;
            }
            FillUpState next = now;
            next.odometer = {true, reading, unit};
            // The held partials were counted before the count started again: taking them back goes
            // back to this reading, not below it.
            if (next.partial.count > 0) {
                next.partial.start = {true, reading, unit};
            }
            if (const std::string error = SaveFillUpState(
                    db.Io(), db.Folder(), db.PathOf(FillUpStateFileName), FillUpStateFile::Only(next, count));
                !error.empty()) {
                seam.ShowInfo("The odometer reading is not kept: " + Unfinished(error), ValidDataRequired);
                return end;
            }
            end.kind = AddEnd::Kind::ReadingKept;
            end.line = "Odometer reading " + readingText + " kept: the next trip counts from it";
            return end;
        }
        if (use == ReadingUse::Same) {
            seam.ShowInfo("No Trip Distance Entered.", ValidDataRequired);
            return end;
        }
        tripText = TripText(trip);
    }
    // Today's date is no doubt; a date the user chose is checked against the log.
    DateWord earliest = 0, latest = 0;
    if (date != today && !LogDateBounds(db, earliest, latest)) {
        return end;
    }
    if (const std::string doubt =
            date == today ? std::string() : DateQuestion(date, today, earliest, latest, style);
        !doubt.empty() && !Meant(seam, kind, doubt, "Do you want to ADD the fill-up under it.")) {
        return end;
    }

    OdometerReading nextReading = now.odometer;
    if (entry.odometer) {
        nextReading = {true, reading, unit};
    } else if (nextReading.known) {
        nextReading.reading = Round48(nextReading.reading + DistanceInUnit(trip, unit, nextReading.unit));
    }

    if (kind.partial) {
        if (seam.AskYesNo("Do you want to HOLD this partial fill-up.", 0) == "No") {
            return end;
        }
        FillUpState next = now;
        HeldPartial& p = next.partial;
        if (p.count == 0) {
            p = {};
            p.distUnit = unit;
            p.firstDate = date;
            p.start = {now.odometer.known, now.odometer.reading, now.odometer.unit};
        }
        ++p.count;
        p.distance = Round48(p.distance + DistanceInUnit(trip, unit, p.distUnit));
        p.litres = Round48(p.litres + working.Litres);
        p.cost = Round48(p.cost + working.TripCost);
        p.afterMissed = p.afterMissed || kind.missed;
        next.odometer = nextReading;
        if (const std::string error = SaveFillUpState(db.Io(), db.Folder(), db.PathOf(FillUpStateFileName),
                                                      FillUpStateFile::Only(next, count));
            !error.empty()) {
            seam.ShowInfo("The partial fill-up is not held: " + Unfinished(error), ValidDataRequired);
            return end;
        }
        end.kind = AddEnd::Kind::Held;
        end.date = date;
        end.line = "Partial fill-up of " + TypedDateText(date, style) + " held (" + HeldText(p) +
                   "): the next full fill-up takes it in";
        return end;
    }

    // A partial held for the log before a restore or a rebuild may not be this log's.
    if (const std::string elsewhere = HeldElsewhereText(file, count);
        !elsewhere.empty() &&
        !Meant(seam, kind,
               (now.partial.count == 1
                    ? "The partial fill-up of "
                    : "The " + std::to_string(now.partial.count) + " partial fill-ups of ") +
                   PanelFigure(now.partial.distance, 2) + UnitWord(now.partial.distUnit) + ", " +
                   PanelFigure(now.partial.litres, 2) + " litres " +
                   (now.partial.count == 1 ? "was " : "were ") + elsewhere + ".",
               "Do you want to MERGE it into this fill-up.")) {
        return end;
    }
    FillUpState next;
    next.odometer = nextReading;
    const HeldPartial held = now.partial;
    const int last = db.LastRecordNumber();
    const int n = AddTrip(working, tripText, entry.distUnit, entry.costMode, db, seam, [&](TripRecord& r) {
        r.SetEntryDate(date);
        uint16_t marks = kind.missed ? TripRecord::AfterMissedMark : 0;
        if (held.count > 0) {
            r.SetDistance(Round48(r.Distance() + DistanceInUnit(held.distance, held.distUnit, unit)));
            r.SetFuelLitres(Round48(r.FuelLitres() + held.litres));
            r.SetFuelCost(Round48(r.FuelCost() + held.cost));
            marks |= TripRecord::MergedPartialMark;
            marks |= held.afterMissed ? TripRecord::AfterMissedMark : 0;
        }
        r.SetFillMarks(marks);
        if (complete) {
            complete(r);
        }
        if (last > 0) {
            TripRecord previous;
            db.ReadRecord(last, previous);
            if (db.IoOk && SameFillUp(previous, r) &&
                !Meant(seam, kind,
                       "Record " + std::to_string(last) + " holds the same fill-up on " +
                           TypedDateText(date, style) + ".",
                       "Do you want to ADD it again.")) {
                return false;
            }
        }
        // The state for after this record is written before the record: the record's count is the one
        // commit point of both, and without the record the file still gives the state as it was.
        if (!(next == now)) {
            FillUpStateFile both{count, now, next};
            if (const std::string error =
                    SaveFillUpState(db.Io(), db.Folder(), db.PathOf(FillUpStateFileName), both);
                !error.empty()) {
                seam.ShowInfo("The fill-up has not been stored: " + Unfinished(error), ValidDataRequired);
                return false;
            }
        }
        return true;
    });
    if (n == 0) {
        return end;
    }
    end.kind = AddEnd::Kind::Stored;
    end.record = n;
    end.date = date;
    end.line = "Stored as record " + std::to_string(n) + ", " + TypedDateText(date, style);
    if (held.count > 0) {
        end.line += held.count == 1
                        ? ", the held partial fill-up merged into it"
                        : ", the " + std::to_string(held.count) + " held partial fill-ups merged into it";
    }
    if (kind.missed || held.afterMissed) {
        end.line += "; its economy is left out of the averages";
    }
    return end;
}

std::string TakeBackPartial(Database& db) {
    FillUpStateFile file;
    FillUpState now;
    std::string problem;
    if (!CurrentFillUpState(db, file, now, problem)) {
        return Unfinished(problem);
    }
    if (now.partial.count == 0) {
        return "no partial fill-up is held";
    }
    FillUpState next = now;
    if (now.partial.start.known) {
        next.odometer = {true, now.partial.start.reading, now.partial.start.unit};
    } else if (next.odometer.known) {
        const double back = DistanceInUnit(now.partial.distance, now.partial.distUnit, next.odometer.unit);
        next.odometer.reading = next.odometer.reading > back ? Round48(next.odometer.reading - back) : 0;
    }
    next.partial = {};
    return Unfinished(SaveFillUpState(db.Io(), db.Folder(), db.PathOf(FillUpStateFileName),
                                      FillUpStateFile::Only(next, db.Header.RecordCount())));
}

std::string HeldElsewhereText(const FillUpStateFile& file, long long recordCount) {
    // An add leaves the count it found or one more; record 0 is not a fill-up.
    if (file.For(recordCount).partial.count == 0 || recordCount == file.atCount ||
        recordCount == file.atCount + 1) {
        return {};
    }
    const long long then = file.atCount > 0 ? file.atCount - 1 : 0;
    const long long now = recordCount > 0 ? recordCount - 1 : 0;
    return "held while the log had " + std::to_string(then) + (then == 1 ? " record" : " records") +
           "; it has " + std::to_string(now) + " now";
}

std::string HeldText(const HeldPartial& p) {
    if (p.count == 0) {
        return {};
    }
    return std::to_string(p.count) + (p.count == 1 ? " partial fill-up held: " : " partial fill-ups held: ") +
           PanelFigure(p.distance, 2) + UnitWord(p.distUnit) + ", " + PanelFigure(p.litres, 2) + " litres";
}
