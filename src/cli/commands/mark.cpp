// milebook-cli mark: marks a record invalid or garbage, or clears both marks, as the browser does.
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/typedvalues.h"
#include "store/datasets.h"

#include <memory>
#include <string>

namespace {

// Changes the marks of one record through ChangeRecord, which receives the record number as typed
// and a callback that edits the record. The parser keeps --clear apart from the other two flags,
// while --invalid and --garbage may be given together. That at least one flag is present is
// checked in the command itself, before ChangeRecord is called.
struct MarkArgs {
    std::string number;
    bool invalid = false;
    bool garbage = false;
    bool clear = false;
};

} // namespace

void RegisterMark(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<MarkArgs>();
    CLI::App* command = AddCommand(app, ctx, "mark N --invalid | --garbage | --clear",
                                   {"mark record N invalid (left out of averages and exports) or",
                                    "garbage (dropped by rebuild "
                                    "--delete-garbage), or clear "
                                    "both marks"},
                                   [&ctx, args] {
                                       // The exclusions set up below only forbid combinations.
                                       // Giving no flag at all passes the parser, and without this
                                       // check the callback would change nothing.
                                       if (!args->invalid && !args->garbage && !args->clear) {
                                           throw UsageError{"mark: give --invalid, --garbage or --clear"};
                                       }
                                       return ChangeRecord(ctx, args->number, [args](TripRecord& record) {
                                           if (args->clear) {
                                               record.SetInvalidFlag(0);
                                               record.SetGarbageFlag(0);
                                           }
                                           // Only the named mark is set and the other keeps its
                                           // value: --invalid on a record already marked garbage
                                           // leaves it with both marks.
                                           if (args->invalid) {
                                               record.SetInvalidFlag(1);
                                           }
                                           if (args->garbage) {
                                               record.SetGarbageFlag(1);
                                           }
                                           return true;
                                       });
                                   });
    // The number is held as text in MarkArgs and handed on to ChangeRecord in that form.
    AddRecordNumber(command, args->number);
    CLI::Option* invalid = command->add_flag("--invalid", args->invalid, "mark the record invalid");
    CLI::Option* garbage = command->add_flag("--garbage", args->garbage, "mark the record garbage");
    CLI::Option* clear = command->add_flag("--clear", args->clear, "clear both marks");
    // excludes returns the option it was called on, so the chained call also applies to --clear.
    clear->excludes(invalid)->excludes(garbage);
    invalid->excludes(clear);
    garbage->excludes(clear);
}
