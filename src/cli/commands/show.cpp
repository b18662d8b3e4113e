// milebook-cli show: the browser's report of one record, or its JSON.
#include "browse/dataunitcore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/consoleseam.h"
#include "cli/jsontext.h"
#include "cli/typedvalues.h"
#include "store/calendar.h"
#include "store/datasets.h"
#include "store/oddprocs.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// Where CLI11 puts the parsed words of the command line. CmdShow reads it only after parsing has
// ended; number stays as typed until RecordInFile turns it into a record number.
struct ShowArgs {
    std::string number;
    bool json = false;
};

int CmdShow(CliContext& ctx, const ShowArgs& args) {
    Database& db = ctx.Db();
    if (!OpenReader(db)) {
        return 1;
    }
    const std::optional<int> wanted = RecordInFile(db, args.number);
    if (!wanted) {
        return 1;
    }
    const int n = *wanted;
    db.ReadRecord(n, db.RecordBuffer);
    // ReadRecord's outcome is taken from IoOk, so this must come before anything uses
    // RecordBuffer, which is not to be relied on after a failed read.
    if (!db.IoOk) {
        return 1;
    }
    // JSON leaves before the missed fill-up remark below, since that would spoil a single JSON
    // line; RecordJson carries the same fact as "afterMissed".
    if (args.json) {
        std::printf("%s\n", JsonLine(RecordJson(n, db.RecordBuffer, db.Header.TankSize())).c_str());
        return 0;
    }
    BrowserFigures shown;
    WorkOutFigures(shown, db.RecordBuffer, db.Header.TankSize());
    // Taken once, so the month name and the date text belong to the same day even around midnight.
    const CivilDate today = ctx.Seam().Today();
    ConsoleSeam::PrintReport(BrowserReport(shown, db.RecordBuffer.DistUnit(), db.Header,
                                           ReportDateText(today, SystemReportMonthName(today.month)),
                                           ConsoleSeam::ReportName(db.Header.VehicleName())));
    if (db.RecordBuffer.AfterMissed()) {
        std::printf("Record %d follows a missed fill-up: its economy is left out of the averages; its "
                    "distance, fuel and cost count in the totals.\n",
                    n);
    }
    return 0;
}

} // namespace

void RegisterShow(CLI::App& app, CliContext& ctx) {
    // Shared with the callback below, because CLI11 writes into these fields after this function
    // has returned.
    auto args = std::make_shared<ShowArgs>();
    CLI::App* command = AddCommand(app, ctx, "show N [--json]", {"the report of record N"},
                                   [&ctx, args] { return CmdShow(ctx, *args); });
    AddRecordNumber(command, args->number);
    command->add_flag("--json", args->json, "write JSON");
}
