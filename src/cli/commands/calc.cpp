// milebook-cli calc: the calculator's report of a fill-up, stored nowhere.
#include "calc/calccore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/tripargs.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/units.h"

#include <memory>

namespace {

int CmdCalc(CliContext& ctx, const TripArgs& trip) {
    Database& db = ctx.Db();
    // The database must be open first, because the calculation and the report both draw on its
    // header.
    if (!OpenReader(db)) {
        return 1;
    }
    CalcEntry entry;
    CalcWorking working;
    std::string error;
    if (!Calculate(trip, db.Header, ctx.Seam(), entry, working, error)) {
        // An empty error means the seam has already told the user, so only the status is returned
        // and no second message appears.
        return error.empty() ? 1 : Fail(error);
    }
    // The date is taken once, so the report's day and its month name cannot disagree if midnight
    // passes between them.
    const CivilDate today = ctx.Seam().Today();
    // The distance unit comes from the entry that Calculate filled in, not from the --km flag
    // directly.
    ConsoleSeam::PrintReport(CalcReport(ConsoleSeam::ReportName(db.Header.VehicleName()), today,
                                        SystemReportMonthName(today.month), entry.distUnit, working,
                                        db.Header.TankSize(), UnitsOf(db.Header)));
    return 0;
}

} // namespace

void RegisterCalc(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<TripArgs>();
    CLI::App* command = AddCommand(app, ctx, "calc DIST FUEL COST [--km] [--per-litre]",
                                   {"work out a fill-up and print its report; stores nothing"},
                                   [&ctx, args] { return CmdCalc(ctx, *args); });
    AddTripArgs(command, *args);
}
