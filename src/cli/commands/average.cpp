// milebook-cli average: the averages window's totals and figures of a date range, as its report or JSON.
#include "average/averagecore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/jsontext.h"
#include "cli/rangeargs.h"
#include "store/calendar.h"
#include "store/datasets.h"
#include "store/units.h"

#include <cstdio>
#include <memory>

namespace {

struct AverageArgs {
    RangeArgs range;
    bool json = false;
};

// The ordered JSON type keeps keys in the order they are assigned, so moving a line here changes
// the output. The distance goes out as the state holds it; `km` only picks the unit's name.
nlohmann::ordered_json AverageJson(const AveragesState& state, bool km) {
    nlohmann::ordered_json j;
    j["from"] = JsonDate(state.RangeStart);
    j["to"] = JsonDate(state.RangeEnd);
    j["records"] = state.RecordsFound;
    j["distance"] = state.PeriodDistance;
    j["distanceUnit"] = km ? "km" : "miles";
    j["litres"] = state.PeriodLitres;
    j["cost"] = state.PeriodCost;
    SetFiguresJson(j, state.Figures);
    j["costPerLitre"] = state.PeriodCostPerLitre;
    return j;
}

int CmdAverage(CliContext& ctx, const AverageArgs& args) {
    Database& db = ctx.Db();
    AverageRun run;
    // RunAverages opens the database and reports its own failures, so nothing more is printed
    // here. The header is read only after it has succeeded.
    if (!RunAverages(db, args.range, run)) {
        return 1;
    }
    const bool km = TotalsShownInKm(db.Header);
    // JSON takes its numbers straight from the state and returns before any report text is made.
    if (args.json) {
        std::printf("%s\n", JsonLine(AverageJson(run.state, km)).c_str());
        return 0;
    }
    // The report needs both forms: these ready-made texts, and the plain period totals copied from
    // the state below.
    const AveragesTexts texts = ResultTexts(run.state, ",", UnitsOf(db.Header));
    AveragesReportInput in;
    in.VehicleName = ConsoleSeam::ReportName(db.Header.VehicleName());
    in.Today = ReportDateText(ctx.Seam().Today());
    in.TankSize = db.Header.TankSize();
    in.TotalsInKm = km;
    in.RecordsText = texts.Records;
    // The bounds are the texts RunAverages produced, not the options as typed, which may be empty
    // for an open range.
    in.FromText = run.fromText;
    in.ToText = run.toText;
    in.ResultTexts = texts.Results;
    in.PeriodDistance = run.state.PeriodDistance;
    in.PeriodLitres = run.state.PeriodLitres;
    in.PeriodCost = run.state.PeriodCost;
    in.DriverUnits = UnitsOf(db.Header);
    ConsoleSeam::PrintReport(AveragesReport(in));
    return 0;
}

} // namespace

void RegisterAverage(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<AverageArgs>();
    CLI::App* command = AddCommand(app, ctx, "average [--from DDMMYY] [--to DDMMYY] [--json]",
                                   {"totals and averaged figures of the range (empty: all records)"},
                                   [&ctx, args] { return CmdAverage(ctx, *args); });
    // Binds --from and --to to the range inside the shared object, which the callback keeps alive
    // until the command runs.
    AddRangeArgs(command, args->range);
    command->add_flag("--json", args->json, "write JSON");
}
