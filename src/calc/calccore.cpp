/*
 * Works out a trip from the typed distance, fuel and cost, stores it as a record and writes it as
 * a clipboard report. ApplyTrip reads the boxes into a CalcWorking, which AddTrip and ClipReport
 * then take their values from, so it has to complete first. Inside CalcWorking the results rest on
 * miles and litres, whatever units were typed, and the driver's units come back only for display,
 * limits and reports. Messages and questions go through the Seam, and a copy of the applied entry
 * lets NeedsApply tell whether the screen has changed since.
 */
#include "calc/calccore.h"

#include "store/calendar.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/seam.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int NumericErrorCode = 3; // "Numeric Error."

} // namespace

// On text that is not a number it reports the problem and leaves value as it was, so callers must
// stop on false instead of using value.
bool ReadBoxNumber(const std::string& text, double& value, Seam& seam) {
    double read = 0;
    if (!ParseNumber(text, read, DecimalSeparator())) {
        seam.ShowInfo(NotANumberMessage(text), NumericErrorCode);
        return false;
    }
    value = Round48(read);
    return true;
}

// The array carries no labels, so position alone tells the figures apart. The two distances per
// tank are shown without decimals, the others with two.
std::array<std::string, 7> ResultTexts(const ResultsSet& r, EconomyUnit economy) {
    return {PanelFigure(EconomyOf(r, economy), 2), PanelFigure(r.MilesPerLitre, 2),
            PanelFigure(r.KmPerLitre, 2),          PanelFigure(r.CostPer100Miles, 2),
            PanelFigure(r.CostPer100Km, 2),        PanelFigure(r.MaxMilesPerTank, 0),
            PanelFigure(r.MaxKmPerTank, 0)};
}

// Names the worked-out cost, not the typed one: with costMode above 0 the driver types a price per
// unit and the panel shows the total, otherwise the reverse.
std::string CostLabelText(int costMode, const Units& units) {
    const std::string currency = Cp1252ToUtf8(units.currency);
    return costMode > 0 ? "Total Fuel Cost " + currency
                        : "Cost per " + FuelUnitSingular(units.fuel) + " " + currency;
}

std::string FuelHintText(const Units& units) {
    return "Enter Total Fuel Used  in " + FuelUnitName(units.fuel) + ".";
}

std::string CostHintText(const Units& units) {
    return "Enter Total Fuel Cost in " + Cp1252ToUtf8(units.currency) + "s";
}

std::string CostPanelHintText(const Units& units) {
    return "Fuel Cost per " + FuelUnitSingular(units.fuel) + "  - " + Cp1252ToUtf8(units.currency);
}

// An empty Applied means that no apply has completed since the last one was started, and it must
// be tested before the value is dereferenced.
bool NeedsApply(const CalcWorking& working, const CalcEntry& onScreen) {
    return !working.Applied || *working.Applied != onScreen;
}

// Checks the boxes in the order distance, fuel, cost and returns at the first problem with the
// focus on that box. After such a return working is only partly updated, so its values are usable
// only when out.complete was set.
ApplyOutcome ApplyTrip(CalcEntry& entry, CalcWorking& working, const HeaderRecord& header, Seam& seam) {
    ApplyOutcome out;
    const Units units = UnitsOf(header);
    // Cleared before any check, so that a failed attempt cannot leave an earlier entry counting as
    // applied.
    working.Applied.reset();
    // An empty distance or fuel box thus ends at its own "Entered" message below. The zeros go
    // into the caller's entry, and so also into the copy kept in Applied.
    for (std::string* text : {&entry.distanceText, &entry.fuelText, &entry.costText}) {
        if (text->empty()) {
            *text = "0";
        }
    }

    if (!ReadBoxNumber(entry.distanceText, working.DistanceMiles, seam)) {
        out.focus = CalcBox::Distance;
        return out;
    }
    // Kept for the report, since DistanceMiles may be converted from kilometres further down.
    working.TypedDistance = working.DistanceMiles;
    if (IsNearZero(working.DistanceMiles)) {
        seam.ShowInfo("No Trip Distance Entered.", 1);
        out.focus = CalcBox::Distance;
        return out;
    }

    if (!ReadBoxNumber(entry.fuelText, working.FuelTyped, seam)) {
        out.focus = CalcBox::Fuel;
        return out;
    }
    working.Litres = ToLitres(working.FuelTyped, units.fuel);
    // This check must stay ahead of the division by FuelTyped below.
    if (IsNearZero(working.FuelTyped)) {
        seam.ShowInfo("No Fuel Used Entered.", 1);
        out.focus = CalcBox::Fuel;
        return out;
    }

    if (!ReadBoxNumber(entry.costText, working.TripCost, seam)) {
        out.focus = CalcBox::Cost;
        return out;
    }
    // The question is put only for a near-zero cost, and only the answer "No" stops the apply.
    if (IsNearZero(working.TripCost) && seam.AskYesNo("Do you want to post ZERO fuel cost ?.", 0) == "No") {
        out.focus = CalcBox::Cost;
        return out;
    }

    // The price is per unit of fuel as typed, so a price per gallon multiplies gallons.
    out.costShown = true;
    out.costLabel = CostLabelText(entry.costMode, units);
    // After this step TripCost is the total and PricePerLitre the price per typed fuel unit, in
    // either mode. With 40 units of fuel, a typed price of 1.50 gives a total of 60.00, and a
    // typed total of 60.00 gives a price of 1.500.
    if (entry.costMode > 0) {
        working.PricePerLitre = working.TripCost;
        working.TripCost = Round48(working.PricePerLitre * working.FuelTyped);
        out.costPanel = PanelFigure(working.TripCost, 2);
    } else {
        working.PricePerLitre = Round48(working.TripCost / working.FuelTyped);
        out.costPanel = PanelFigure(working.PricePerLitre, 3);
    }

    // Until here DistanceMiles holds the distance in the typed unit. The conversion must come
    // before ComputeResults, which is given miles.
    if (entry.distUnit > 0) {
        working.DistanceMiles = DistanceInMiles(working.DistanceMiles, 1);
    }

    working.Results =
        ComputeResults(working.DistanceMiles, working.Litres, working.TripCost, header.TankSize());
    working.Economy = EconomyOf(working.Results, units.economy);
    out.panels = ResultTexts(working.Results, units.economy);
    out.complete = true;
    // Recorded before the limits are checked: a figure out of range only warns, and the entry
    // still counts as applied.
    working.Applied = entry;

    // Each limit is reported on its own; the focus ends at the box of the last one. The limits are kept
    // in the driver's units, so the figures are compared as shown.
    const std::string economy = "Fuel " + EconomyShort(units.economy) + " is ";
    const std::string price = "Cost per " + FuelUnitSingular(units.fuel) + " is ";
    // Miles per UK gallon is compared as worked out; a figure in another unit comes through litres, so
    // one at a limit (150 miles on 10 US gallons, 15 US mpg) is compared without the last digits that
    // way leaves.
    const double shown =
        units.economy == EconomyUnit::UkMpg ? working.Economy : std::round(working.Economy * 1e6) / 1e6;
    // The comparisons are strict, so a figure exactly at a limit gives no warning. The cost checks
    // come last, so the focus goes to the cost box when both economy and price are out of range.
    if (shown > header.MpgHigh()) {
        out.warnings.push_back(economy + "Above Expected Range.");
        out.focus = CalcBox::Distance;
    }
    if (shown < header.MpgLow()) {
        out.warnings.push_back(economy + "Below Expected Range.");
        out.focus = CalcBox::Distance;
    }
    if (working.PricePerLitre > header.CostHigh()) {
        out.warnings.push_back(price + "Above Expected Range.");
        out.focus = CalcBox::Cost;
    }
    if (working.PricePerLitre < header.CostLow()) {
        out.warnings.push_back(price + "Below Expected Range.");
        out.focus = CalcBox::Cost;
    }
    return out;
}

void ShowWarnings(const ApplyOutcome& outcome, Seam& seam) {
    for (const std::string& warning : outcome.warnings) {
        seam.ShowInfo(warning, 0);
    }
}

// Returns the result of AppendRecord, or 0 when the user declines, the distance cannot be read or
// the complete callback refuses. Distance is tested before cost, so a trip lacking both gets the
// ZERO record question. Either case stores the record with its invalid flag set to 1.
int AddTrip(const CalcWorking& working, const std::string& distanceText, int distUnit, int costMode,
            Database& db, Seam& seam, const std::function<bool(TripRecord&)>& complete) {
    const char* question = "Do you want to ADD this record.";
    int code = 0;
    uint16_t invalid = 0;
    if (IsNearZero(working.DistanceMiles)) {
        question = "Do you want to ADD a ZERO record.";
        code = 3;
        invalid = 1;
    } else if (IsNearZero(working.TripCost)) {
        question = "Do you want to ADD with Zero Fuel Cost ?.";
        code = 3;
        invalid = 1;
    }
    if (seam.AskYesNo(question, code) == "No") {
        return 0;
    }

    TripRecord& record = db.RecordBuffer;
    // From here on the shared RecordBuffer no longer holds the record it had before, even if a
    // later step returns 0 without appending.
    record.Clear();
    record.SetDistUnit(static_cast<uint16_t>(distUnit));
    record.SetCostMode(static_cast<uint16_t>(costMode));
    double distance = 0;
    // Read again from the text because the record keeps the distance in its own unit, while
    // working.DistanceMiles is already in miles.
    if (!ReadBoxNumber(distanceText, distance, seam)) {
        return 0;
    }
    record.SetDistance(distance);
    record.SetFuelLitres(working.Litres);
    record.SetFuelCost(working.TripCost);
    const DateWord today = DateWordOf(seam.Today());
    record.SetEntryDate(today);
    record.SetAmendDate(today);
    record.SetInvalidFlag(invalid);
    // Called after the fields above are set, so the callback can add to them or replace them
    // before the write. An empty function is skipped.
    if (complete && !complete(record)) {
        return 0;
    }

    const int n = db.AppendRecord(record);
    // Nothing was appended when the write failed (reported) or the file is full: the current record
    // must keep pointing at one that exists.
    if (n > 0) {
        db.Header.SetCurrentRecord(static_cast<uint16_t>(n));
    }
    return n;
}

std::string CalcReport(const std::string& vehicle, CivilDate today, const std::string& shortMonth,
                       int distUnit, const CalcWorking& w, double tankSize, const Units& units) {
    // A given shortMonth wins. The range test keeps the table index within 1 to 12, and any other
    // month gives an empty name.
    const std::string month = !shortMonth.empty()
                                  ? shortMonth
                                  : (today.month >= 1 && today.month <= 12 ? MonthAbbrevs[today.month] : "");
    // The lines are laid out for 30 columns: "Trip " with its 11-character unit label leaves 14
    // for the distance, and a 19-character result label leaves 11. Litres and tankSize are both in
    // litres and are converted to the driver's unit here.
    const std::string lines[15] = {
        PadRight(vehicle, 13) + "Fuel: " + ReportDateText(today, month),
        "--------- Fuel Totals --------",
        std::string("Trip ") + (distUnit == 0 ? "Miles:     " : "Kilometres:") +
            PaddedFixed(14, 2, w.TypedDistance),
        "Fuel Used " + PadRight(FuelUnitShort(units.fuel) + ":", 7) +
            PaddedFixed(13, 2, FromLitres(w.Litres, units.fuel)),
        "Fuel Cost " + PadRight(CurrencyWord(units) + ":", 7) + PaddedFixed(13, 2, w.TripCost),
        "Tank Size " + PadRight(FuelUnitShort(units.fuel) + ":", 7) +
            PaddedFixed(13, 2, FromLitres(tankSize, units.fuel)),
        "---------- Results -----------",
        EconomyReportLabel(units.economy) + PaddedFixed(11, 2, EconomyOf(w.Results, units.economy)),
        "Miles Per Litre:   " + PaddedFixed(11, 2, w.Results.MilesPerLitre),
        "Kilometres Per Ltr:" + PaddedFixed(11, 2, w.Results.KmPerLitre),
        "Cost Per 100 Miles:" + PaddedFixed(11, 2, w.Results.CostPer100Miles),
        "Cost Per 100 Kmtrs:" + PaddedFixed(11, 2, w.Results.CostPer100Km),
        "Max Miles Per Tank:" + PaddedFixed(11, 2, w.Results.MaxMilesPerTank),
        "Max Kmtrs Per Tank:" + PaddedFixed(11, 2, w.Results.MaxKmPerTank),
        std::string(30, '-'),
    };
    std::string report;
    for (const std::string& line : lines) {
        report += line;
        report += "\r\n";
    }
    // The text ends at its first zero byte (only a damaged vehicle name holds one).
    report.resize(report.find('\0') == std::string::npos ? report.size() : report.find('\0'));
    return report;
}

bool ClipReport(const std::string& mpgPanelText, const std::string& vehicle, const std::string& shortMonth,
                int distUnit, const CalcWorking& working, double tankSize, Seam& seam, const Units& units) {
    // A panel text of exactly "0" is taken as the sign that no result has been worked out yet.
    if (mpgPanelText == "0") {
        seam.ShowInfo("Nothing to COPY - Apply first.", 0);
        return false;
    }
    const std::string report =
        CalcReport(vehicle, seam.Today(), shortMonth, distUnit, working, tankSize, units);
    // The report is built in Windows-1252 and converted once as a whole, so vehicle and the
    // currency must arrive unconverted.
    seam.SetClipboardText(Cp1252ToUtf8(report));
    seam.ShowInfo("Data copied to clipboard.", 0);
    return true;
}
