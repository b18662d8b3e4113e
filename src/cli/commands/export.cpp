// milebook-cli export: the averages window's CSV of a date range, to a file or standard output.
#include "average/averagecore.h"
#include "cli/clicommands.h"
#include "cli/clirun.h"
#include "cli/rangeargs.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Selects the records of a date range with RunAverages and writes them as CSV through WriteCsv,
// which takes either output. Standard output is written directly, while a named file goes through
// a ReplacementFile that must be created, filled and then committed. Reading and writing can fail
// separately, and WriteCsv's outcome reports the two apart.
struct ExportArgs {
    std::string file;
    RangeArgs range;
    bool header = false;
};

int CmdExport(CliContext& ctx, const ExportArgs& args) {
    const std::string& file = args.file;
    Database& db = ctx.Db();
    if (file != "-") {
        if (ExportPathTooLong(file)) {
            return Fail("the file name " + file + " is longer than 255 characters; nothing was written");
        }
        if (const auto problem = ExportTargetProblem(db.Folder(), file)) {
            return Fail("the CSV cannot be written to " + file + ": " + *problem + "; nothing was written");
        }
    }
    AverageRun run;
    if (!RunAverages(db, args.range, run)) {
        return file == "-" ? 1 : Fail(file + " has not been written; nothing was written");
    }
    if (file == "-") {
        FdOutput out(STDOUT_FILENO);
        const CsvOutcome outcome = WriteCsv(db, run.state, args.header, out);
        if (!outcome.WriteOk) {
            return Fail(std::string("writing the CSV to standard output failed: ") + ErrorText(out.Error()));
        }
        return outcome.ReadOk ? 0 : 1;
    }
    // Written under a fresh name and renamed when complete, so a failure never leaves a file that looks
    // whole.
    ReplacementFile target(db.Io());
    if (const int error = target.Create(file); error != 0) {
        return Fail("cannot create " + file + ": " + ErrorText(error) + "; nothing was written");
    }
    ReplacementOutput out(target);
    const CsvOutcome outcome = WriteCsv(db, run.state, args.header, out);
    if (!outcome.ReadOk) {
        return Fail("reading the log failed, so " + file + " has not been written; nothing was written");
    }
    const int error = outcome.WriteOk ? target.Commit() : (out.Error() != 0 ? out.Error() : EIO);
    if (error == EIO && target.Placed()) {
        // A disk that failed (not one that refused) as the new name was flushed may lose it.
        return FailInDoubt(file, "`ls -l " + file + "` once the disk is back");
    }
    if (error != 0 && target.Placed()) {
        // The rename is the commit point: the file is written, only its name's durability is in doubt.
        std::printf("%d Selected Results Filed.\n", outcome.Rows);
        std::fflush(stdout);
        std::fprintf(stderr,
                     "milebook-cli: warning: %s has been written, but its folder could not be flushed (%s), "
                     "so a power cut may still lose its new name\n",
                     ControlsShown(file).c_str(), ErrorText(error).c_str());
        return 0;
    }
    if (error != 0) {
        return Fail("writing " + file + " failed: " + ErrorText(error) + "; nothing was written");
    }
    std::printf("%d Selected Results Filed.\n", outcome.Rows);
    return 0;
}

} // namespace

void RegisterExport(CLI::App& app, CliContext& ctx) {
    auto args = std::make_shared<ExportArgs>();
    CLI::App* command = AddCommand(app, ctx, "export FILE [--from DDMMYY] [--to DDMMYY] [--header]",
                                   {"the CSV of the range; FILE - writes to standard output"},
                                   [&ctx, args] { return CmdExport(ctx, *args); });
    command->add_option("FILE", args->file, "the CSV file, or - for standard output")->required();
    AddRangeArgs(command, args->range);
    command->add_flag("--header", args->header, "begin with the line " + std::string(CsvHeaderLine));
}
