#include "calc/calccore.h"

#include "store/calendar.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/seam.h"

#include <cstdio>

namespace {

constexpr int NumericErrorCode = 3; // "Numeric Error."

} // namespace

bool ReadBoxNumber(const std::string& text, double& value, Seam& seam) {
    double read = 0;
    if (!ParseNumber(text, read, DecimalSeparator())) {
        seam.ShowInfo(NotANumberMessage(text), NumericErrorCode);
        return false;
    }
    value = Round48(read);
    return true;
}

std::array<std::string, 7> ResultTexts(const ResultsSet& r) {
    return {PanelFigure(r.MilesPerGallon, 2), PanelFigure(r.MilesPerLitre, 2),
            PanelFigure(r.KmPerLitre, 2),     PanelFigure(r.CostPer100Miles, 2),
            PanelFigure(r.CostPer100Km, 2),   PanelFigure(r.MaxMilesPerTank, 0),
            PanelFigure(r.MaxKmPerTank, 0)};
}

bool NeedsApply(const CalcWorking& working, const CalcEntry& onScreen) {
    return !working.Applied || *working.Applied != onScreen;
}

ApplyOutcome ApplyTrip(CalcEntry& entry, CalcWorking& working, const HeaderRecord& header, Seam& seam) {
    ApplyOutcome out;
    working.Applied.reset();
    for (std::string* text : {&entry.distanceText, &entry.fuelText, &entry.costText}) {
        if (text->empty()) {
            *text = "0";
        }
    }

    if (!ReadBoxNumber(entry.distanceText, working.DistanceMiles, seam)) {
        out.focus = CalcBox::Distance;
        return out;
    }
    working.TypedDistance = working.DistanceMiles;
    if (IsNearZero(working.DistanceMiles)) {
        seam.ShowInfo("No Trip Distance Entered.", 1);
        out.focus = CalcBox::Distance;
        return out;
    }

    if (!ReadBoxNumber(entry.fuelText, working.Litres, seam)) {
        out.focus = CalcBox::Fuel;
        return out;
    }
    if (IsNearZero(working.Litres)) {
        seam.ShowInfo("No Fuel Used Entered.", 1);
        out.focus = CalcBox::Fuel;
        return out;
    }

    if (!ReadBoxNumber(entry.costText, working.TripCost, seam)) {
        out.focus = CalcBox::Cost;
        return out;
    }
    if (IsNearZero(working.TripCost) && seam.AskYesNo("Do you want to post ZERO fuel cost ?.", 0) == "No") {
        out.focus = CalcBox::Cost;
        return out;
    }

    out.costShown = true;
    if (entry.costMode > 0) {
        out.costLabel = "Total Fuel Cost \u00a3";
        working.PricePerLitre = working.TripCost;
        working.TripCost = Round48(working.PricePerLitre * working.Litres);
        out.costPanel = PanelFigure(working.TripCost, 2);
    } else {
        out.costLabel = "Cost per Litre \u00a3";
        working.PricePerLitre = Round48(working.TripCost / working.Litres);
        out.costPanel = PanelFigure(working.PricePerLitre, 3);
    }

    if (entry.distUnit > 0) {
        working.DistanceMiles = DistanceInMiles(working.DistanceMiles, 1);
    }

    working.Results =
        ComputeResults(working.DistanceMiles, working.Litres, working.TripCost, header.TankSize());
    out.panels = ResultTexts(working.Results);
    out.complete = true;
    working.Applied = entry;

    // Each limit is reported on its own; the focus ends at the box of the last one.
    const double mpg = working.Results.MilesPerGallon;
    if (mpg > header.MpgHigh()) {
        out.warnings.push_back("Fuel MPG is Above Expected Range.");
        out.focus = CalcBox::Distance;
    }
    if (mpg < header.MpgLow()) {
        out.warnings.push_back("Fuel MPG is Below Expected Range.");
        out.focus = CalcBox::Distance;
    }
    if (working.PricePerLitre > header.CostHigh()) {
        out.warnings.push_back("Cost per Litre is Above Expected Range.");
        out.focus = CalcBox::Cost;
    }
    if (working.PricePerLitre < header.CostLow()) {
        out.warnings.push_back("Cost per Litre is Below Expected Range.");
        out.focus = CalcBox::Cost;
    }
    return out;
}

void ShowWarnings(const ApplyOutcome& outcome, Seam& seam) {
    for (const std::string& warning : outcome.warnings) {
        seam.ShowInfo(warning, 0);
    }
}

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
    record.Clear();
    record.SetDistUnit(static_cast<uint16_t>(distUnit));
    record.SetCostMode(static_cast<uint16_t>(costMode));
    double distance = 0;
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
                       int distUnit, const CalcWorking& w, double tankSize) {
    const std::string month = !shortMonth.empty()
                                  ? shortMonth
                                  : (today.month >= 1 && today.month <= 12 ? MonthAbbrevs[today.month] : "");
    const std::string lines[15] = {
        PadRight(vehicle, 13) + "Fuel: " + ReportDateText(today, month),
        "--------- Fuel Totals --------",
        std::string("Trip ") + (distUnit == 0 ? "Miles:     " : "Kilometres:") +
            PaddedFixed(14, 2, w.TypedDistance),
        "Fuel Used Litres:" + PaddedFixed(13, 2, w.Litres),
        "Fuel Cost Pounds:" + PaddedFixed(13, 2, w.TripCost),
        "Tank Size Litres:" + PaddedFixed(13, 2, tankSize),
        "---------- Results -----------",
        "Miles Per Gallon:  " + PaddedFixed(11, 2, w.Results.MilesPerGallon),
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
                int distUnit, const CalcWorking& working, double tankSize, Seam& seam) {
    if (mpgPanelText == "0") {
        seam.ShowInfo("Nothing to COPY - Apply first.", 0);
        return false;
    }
    const std::string report = CalcReport(vehicle, seam.Today(), shortMonth, distUnit, working, tankSize);
    seam.SetClipboardText(Cp1252ToUtf8(report));
    seam.ShowInfo("Data copied to clipboard.", 0);
    return true;
}
