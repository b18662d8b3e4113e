#include "average/averagecore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/showmess.h"
#include "store/typeddate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool RecordInRange(const TripRecord& record, DateWord rangeStart, DateWord rangeEnd) {
    return DateAndMarksInRange(record, rangeStart, rangeEnd) &&
           UsableFigures(record.Distance(), record.FuelLitres());
}

bool ScanFailed(Database& db, int recordNo, std::string_view failureNote) {
    std::string text = FileErrorText(recordNo);
    if (!failureNote.empty()) {
        text += "\n\r";
        text += failureNote;
    }
    db.Ui().ShowErrorBox(text);
    return false;
}

bool ScanRecords(Database& db, TripRecord& buffer, const std::function<bool(const TripRecord&)>& each,
                 std::string_view failureNote) {
    return ScanEachRecord(db, buffer, each, failureNote);
}

namespace {

constexpr const char* InvalidStartText = "Invalid Start Date.";
constexpr const char* InvalidEndText = "Invalid End Date.";
constexpr int ValidDataRequired = 1; // ShowInfo's code for the line "Valid Data Required."

// The members of ApplyDisplay are empty by default, and calling an empty std::function would
// throw, so a caller without panels can leave them out.
void Show(const std::function<void(const std::string&)>& target, const std::string& text) {
    if (target) {
        target(text);
    }
}

} // namespace

ApplyEnd ApplyAverages(Database& db, AveragesState& state, std::string_view startText,
                       std::string_view endText, const ApplyDisplay& display, const DateStyle& style) {
    // Worked out on a copy and kept only when complete: a failed Apply leaves the range, the totals and
    // the figures that the report and the export use exactly as they were.
    AveragesState next = state;
    DateWord typedStart = 0;
    DateWord typedEnd = 0;
    std::string error;
    if (!startText.empty() && !ParseTypedDate(startText, style, typedStart, error)) {
        db.Ui().ShowInfo(InvalidStartText, ValidDataRequired);
        Show(display.ShowFrom, InvalidStartText);
        return ApplyEnd::BadStartDate;
    }
    if (!endText.empty() && !ParseTypedDate(endText, style, typedEnd, error)) {
        db.Ui().ShowInfo(InvalidEndText, ValidDataRequired);
        Show(display.ShowTo, InvalidEndText);
        return ApplyEnd::BadEndDate;
    }

    // One pass: the earliest and latest dates of every record, usable or not, stand for an empty box, and
    // since every record lies within them, a record is in range exactly when it is within the typed
    // bounds. A fill-up after a missed one counts in the totals but not in the economy.
    const DateWord low = startText.empty() ? 0 : typedStart;
    const DateWord high = endText.empty() ? DateWord(0xFFFF) : typedEnd;
    bool first = true;
    DateWord earliest = 0, latest = 0;
    double economyMiles = 0, economyLitres = 0, economyCost = 0;
    int32_t economyFound = 0;
    double missedMiles = 0, missedLitres = 0, missedCost = 0;
    int32_t missedFound = 0;
    const bool ok = ScanEachRecord(db, next.ScanRecord, [&](const TripRecord& record) {
        const DateWord date = record.EntryDate();
        if (first) {
            earliest = latest = date;
            first = false;
        } else {
            earliest = date < earliest ? date : earliest;
            latest = date > latest ? date : latest;
        }
        if (!DateAndMarksInRange(record, low, high)) {
            return true;
        }
        // RecordInRange, each figure read once.
        const double distance = record.Distance();
        const double fuel = record.FuelLitres();
        if (UsableFigures(distance, fuel)) {
            // The kilometre distance is converted inside the sum, not rounded on its own.
            const double recordMiles = record.DistUnit() != 0 ? distance * MilesPerKm : distance;
            const double paid = record.FuelCost();
            // The fill-ups after a missed one (rare) are summed apart; the totals are both sums added.
            if (!record.AfterMissed()) {
                economyMiles = Round48(economyMiles + recordMiles);
                economyLitres = Round48(economyLitres + fuel);
                economyCost = Round48(economyCost + paid);
                ++economyFound;
            } else {
                missedMiles = Round48(missedMiles + recordMiles);
                missedLitres = Round48(missedLitres + fuel);
                missedCost = Round48(missedCost + paid);
                ++missedFound;
            }
        }
        return true;
    });
    if (!ok) {
        return ApplyEnd::ReadFailed;
    }
    next.RangeStart = startText.empty() ? earliest : typedStart;
    next.RangeEnd = endText.empty() ? latest : typedEnd;
    const std::string fromText = DateText(next.RangeStart, startText.empty() ? 0 : 1);
    const std::string toText = DateText(next.RangeEnd, endText.empty() ? 0 : 1);
    // Without a fill-up after a missed one the totals are the economy's sums exactly, as before.
    next.PeriodDistance = missedFound == 0 ? economyMiles : Round48(economyMiles + missedMiles);
    next.PeriodLitres = missedFound == 0 ? economyLitres : Round48(economyLitres + missedLitres);
    next.PeriodCost = missedFound == 0 ? economyCost : Round48(economyCost + missedCost);
    next.RecordsFound = economyFound + missedFound;
    next.EconomyLeftOut = missedFound;
    if (next.RecordsFound == 0) {
        db.Ui().ShowInfo("No records found within date range.", ValidDataRequired);
        return ApplyEnd::NoRecords;
    }

    const double tankSize = db.Header.TankSize();
    // With every fill-up of the range after a missed one there is no economy to show: all figures 0.
    next.Figures = economyFound > 0
                       ? ComputeAverageResults(economyMiles, economyLitres, economyCost, tankSize)
                       : ResultsSet{};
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
