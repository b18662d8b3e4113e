#include "average/averagecore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/showmess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool RecordInRange(const TripRecord& record, DateWord rangeStart, DateWord rangeEnd) {
    const DateWord date = record.EntryDate();
    return rangeStart <= date && date <= rangeEnd && record.InvalidFlag() == 0 && record.GarbageFlag() == 0 &&
           !IsNearZero(record.FuelLitres()) && !IsNearZero(record.Distance());
}

bool ScanRecords(Database& db, TripRecord& buffer, const std::function<bool(const TripRecord&)>& each,
                 std::string_view failureNote) {
    db.SeekRecord(1);
    int recordNo = 1;
    // A scan that cannot even learn the file's size fails at once, like a failed read.
    while (!db.AtEndOfFile() || db.ScanError() != 0) {
        if (db.ScanError() != 0 || !db.ReadNextRecord(buffer)) {
            if (db.ScanError() == 0) {
                break;
            }
            std::string text = FileErrorText(recordNo);
            if (!failureNote.empty()) {
                text += "\n\r";
                text += failureNote;
            }
            db.Ui().ShowErrorBox(text);
            return false;
        }
        if (!each(buffer)) {
            break;
        }
        ++recordNo;
    }
    return true;
}

namespace {

constexpr const char* InvalidStartText = "Invalid Start Date.";
constexpr const char* InvalidEndText = "Invalid End Date.";
constexpr int ValidDataRequired = 1; // ShowInfo's code for the line "Valid Data Required."

void Show(const std::function<void(const std::string&)>& target, const std::string& text) {
    if (target) {
        target(text);
    }
}

// The earliest (or latest) entry date of every record in the file, usable or not. An empty file gives
// no date.
bool BoundFromRecords(Database& db, AveragesState& state, bool lowest, DateWord& bound) {
    bool first = true;
    DateWord found = 0;
    const bool ok = ScanRecords(db, state.ScanRecord, [&](const TripRecord& record) {
        const DateWord date = record.EntryDate();
        if (first || (lowest ? date < found : date > found)) {
            found = date;
        }
        first = false;
        return true;
    });
    bound = found;
    return ok;
}

} // namespace

ApplyEnd ApplyAverages(Database& db, AveragesState& state, std::string_view startText,
                       std::string_view endText, const ApplyDisplay& display) {
    // Worked out on a copy and kept only when complete: a failed Apply leaves the range, the totals and
    // the figures that the report and the export use exactly as they were.
    AveragesState next = state;
    DateWord bound = 0;
    if (startText.empty()) {
        if (!BoundFromRecords(db, next, true, bound)) {
            return ApplyEnd::ReadFailed;
        }
        next.RangeStart = bound;
    }
    if (endText.empty()) {
        if (!BoundFromRecords(db, next, false, bound)) {
            return ApplyEnd::ReadFailed;
        }
        next.RangeEnd = bound;
    }
    std::string fromText = DateText(next.RangeStart, 0);
    std::string toText = DateText(next.RangeEnd, 0);
    if (!startText.empty()) {
        const DateWord date = ParseEntryDate(startText);
        if (!IsValidDateWord(date)) {
            db.Ui().ShowInfo(InvalidStartText, ValidDataRequired);
            Show(display.ShowFrom, InvalidStartText);
            return ApplyEnd::BadStartDate;
        }
        fromText = DateText(date, 1);
        next.RangeStart = date;
    }
    if (!endText.empty()) {
        const DateWord date = ParseEntryDate(endText);
        if (!IsValidDateWord(date)) {
            db.Ui().ShowInfo(InvalidEndText, ValidDataRequired);
            Show(display.ShowTo, InvalidEndText);
            return ApplyEnd::BadEndDate;
        }
        toText = DateText(date, 1);
        next.RangeEnd = date;
    }

    next.PeriodDistance = 0;
    next.PeriodLitres = 0;
    next.PeriodCost = 0;
    next.RecordsFound = 0;
    const bool ok = ScanRecords(db, next.ScanRecord, [&next](const TripRecord& record) {
        if (RecordInRange(record, next.RangeStart, next.RangeEnd)) {
            // The kilometre distance is converted inside the sum, not rounded on its own.
            const double miles = record.DistUnit() != 0 ? record.Distance() * MilesPerKm : record.Distance();
            next.PeriodDistance = Round48(next.PeriodDistance + miles);
            next.PeriodLitres = Round48(next.PeriodLitres + record.FuelLitres());
            next.PeriodCost = Round48(next.PeriodCost + record.FuelCost());
            ++next.RecordsFound;
        }
        return true;
    });
    if (!ok) {
        return ApplyEnd::ReadFailed;
    }
    if (next.RecordsFound == 0) {
        db.Ui().ShowInfo("No records found within date range.", ValidDataRequired);
        return ApplyEnd::NoRecords;
    }

    const double tankSize = db.Header.TankSize();
    next.Figures = ComputeAverageResults(next.PeriodDistance, next.PeriodLitres, next.PeriodCost, tankSize);
    next.PeriodCostPerLitre = Round48(next.PeriodCost / next.PeriodLitres);
    if (TotalsShownInKm(db.Header)) {
        next.PeriodDistance = Round48(next.PeriodDistance * KmPerMile);
    }
    state = next;
    Show(display.ShowFrom, fromText);
    Show(display.ShowTo, toText);
    return ApplyEnd::Done;
}

AveragesTexts ResultTexts(const AveragesState& state, std::string_view groupSeparator, const Units& units) {
    const std::string& separator = DecimalSeparator();
    const ResultsSet& f = state.Figures;
    AveragesTexts t;
    t.Records = std::to_string(state.RecordsFound);
    t.Distance = GroupedText(10, 2, state.PeriodDistance, separator, groupSeparator);
    t.Litres = GroupedText(10, 2, FromLitres(state.PeriodLitres, units.fuel), separator, groupSeparator);
    t.Cost = GroupedText(10, 2, state.PeriodCost, separator, groupSeparator);
    t.Results = {PanelFigure(EconomyOf(f, units.economy), 2),
                 PanelFigure(f.MilesPerLitre, 2),
                 PanelFigure(f.KmPerLitre, 2),
                 PanelFigure(f.CostPer100Miles, 2),
                 PanelFigure(f.CostPer100Km, 2),
                 PanelFigure(f.MaxMilesPerTank, 0),
                 PanelFigure(f.MaxKmPerTank, 0),
                 PanelFigure(PricePerUnit(state.PeriodCostPerLitre, units.fuel), 3)};
    return t;
}

namespace {

// The averages report writes "per" where the calculator's writes "Per".
std::string AveragesEconomyLabel(EconomyUnit unit) {
    std::string label = EconomyReportLabel(unit);
    if (const size_t at = label.find(" Per "); at != std::string::npos) {
        label[at + 1] = 'p';
    }
    return label;
}

} // namespace

std::string AveragesReport(const AveragesReportInput& in) {
    const Units& u = in.DriverUnits;
    const std::string price = "Fuel Cost per " + FuelUnitSingular(u.fuel) + ":";
    const std::array<std::string, 20> lines = {
        PadRight(in.VehicleName, 13) + "Fuel: " + in.Today,
        "------- Period Averages ------",
        "Records Found:" + PadLeft(in.RecordsText, 16),
        "Records From:" + PadLeft(in.FromText, 17),
        "Records To:" + PadLeft(in.ToText, 19),
        "Tank Size " + PadRight(FuelUnitShort(u.fuel) + ":", 8) +
            PaddedFixed(12, 2, FromLitres(in.TankSize, u.fuel)),
        "----------- Totals -----------",
        std::string("Total ") + (in.TotalsInKm ? "Kilometres:" : "Miles:     ") +
            PaddedFixed(13, 2, in.PeriodDistance),
        "Total Fuel " + PadRight(FuelUnitShort(u.fuel) + ":", 8) +
            PaddedFixed(11, 2, FromLitres(in.PeriodLitres, u.fuel)),
        "Total Cost " + PadRight(CurrencyWord(u) + ":", 8) + PaddedFixed(11, 2, in.PeriodCost),
        "------- Average Results ------",
        AveragesEconomyLabel(u.economy) + PadLeft(in.ResultTexts[0], 11),
        "Miles per Litre:   " + PadLeft(in.ResultTexts[1], 11),
        "Kilometres per Ltr:" + PadLeft(in.ResultTexts[2], 11),
        "Cost per 100 Miles:" + PadLeft(in.ResultTexts[3], 11),
        "Cost per 100 Kmtrs:" + PadLeft(in.ResultTexts[4], 11),
        "Max Miles per Tank:" + PadLeft(in.ResultTexts[5], 11),
        "Max Kmtrs per Tank:" + PadLeft(in.ResultTexts[6], 11),
        price + PadLeft(in.ResultTexts[7], static_cast<int>(30 - price.size())),
        std::string(30, '-'),
    };
    std::string report;
    for (const std::string& line : lines) {
        // Each line is a short text of at most 255 characters.
        report.append(line, 0, 255);
        report += "\r\n";
    }
    return report;
}
