/*
 * Turns the words of the import command into options, has the CSV file planned against the open
 * database, prints the plan's summary, and writes the rows unless the plan is refused, empty or a
 * dry run. RegisterImport lets CLI11 collect the arguments, then rebuilds a word list from them,
 * which CmdImport reads a second time with its own checks. Status 2 means the words were wrong, 1
 * that something was refused or failed, and 0 that the command did what was asked.
 */
#include "cli/importcmd.h"

#include "cli/cliapp.h"
#include "cli/clicommands.h"
#include "cli/consoleseam.h"
#include "import/importcore.h"
#include "store/datasets.h"

#include <cstdio>

namespace {

int Usage(const std::string& what) {
    std::fprintf(stderr, "milebook-cli: import: %s\nTry 'milebook-cli --help'.\n", what.c_str());
    return 2;
}

} // namespace

int CmdImport(Database& db, ConsoleSeam& seam, const std::vector<std::string>& words) {
    std::vector<std::string> files;
    ImportOptions options;
    bool dryRun = false;
    bool gallonsGiven = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--dry-run") {
            dryRun = true;
        } else if (w == "--column" || w == "--gallons") {
            if (i + 1 >= words.size()) {
                return Usage(w + " needs a value");
            }
            const std::string& value = words[++i];
            if (w == "--column") {
                // An empty value already fails the find, so front() is not reached on an empty
                // string.
                if (value.find('=') == std::string::npos || value.front() == '=') {
                    return Usage("--column takes NAME=FIELD, not '" + value + "'");
                }
                options.columns.push_back(value);
            } else if (value == "uk" || value == "us") {
                // Repeated --column values add up, but a second --gallons is refused even when it
                // names the same kind.
                if (gallonsGiven) {
                    return Usage("--gallons is given twice");
                }
                gallonsGiven = true;
                options.gallons = value == "uk" ? GallonKind::Uk : GallonKind::Us;
            } else {
                return Usage("--gallons takes uk or us, not '" + value + "'");
            }
        } else if (w.size() > 1 && w[0] == '-') {
            return Usage("unknown option " + w);
        } else {
            files.push_back(w);
        }
    }
    if (files.size() != 1) {
        return Usage("import takes one FILE");
    }
    const std::string& file = files.front();
    db.OpenDatabase();
    if (!db.IsOpen()) {
        return 1;
    }
    const ImportPlan plan = PlanImportFile(db, file, options);
    if (!plan.fileError.empty()) {
        std::fprintf(stderr, "milebook-cli: %s: %s; nothing imported\n", file.c_str(),
                     plan.fileError.c_str());
        db.CloseDatabase();
        return 1;
    }
    std::fputs(ImportSummary(plan).c_str(), stdout);
    // Flushed so that the summary comes before any message on stderr when both streams go to the
    // same place.
    std::fflush(stdout);
    int status = 0;
    // Refusal is tested before dryRun, so a dry run of a file with bad rows also ends with status
    // 1.
    if (plan.Refused()) {
        // The temporary string behind c_str() lives until fprintf returns. One bad row gives "1
        // row has an error", three give "3 rows have errors".
        std::fprintf(stderr, "milebook-cli: nothing imported: %s\n",
                     plan.tooMany ? "the database would pass 65535 records"
                                  : (std::to_string(plan.rowErrors.size()) + " row" +
                                     (plan.rowErrors.size() == 1 ? " has an error" : "s have errors"))
                                        .c_str());
        status = 1;
    } else if (dryRun) {
        std::printf("Dry run: nothing written.\n");
    } else if (plan.rows.empty()) {
        std::printf("No New Records to Import.\n");
    } else if (!WriteImport(db, plan)) {
        status = 1;
    }
    db.CloseDatabase();
    // IoOk is read after CloseDatabase, so a failure noted there during the close still turns the
    // status to 1.
    return status == 0 && db.IoOk && !seam.failed ? 0 : 1;
}

void RegisterImport(CLI::App& app, CliContext& ctx) {
    struct ImportArgs {
        std::string file;
        bool dryRun = false;
        std::vector<std::string> columns;
        std::string gallons;
    };
    // CLI11 fills these members after this function has returned, so the callback's copy of the
    // shared pointer has to keep them alive.
    auto args = std::make_shared<ImportArgs>();
    CLI::App* command = AddCommand(
        app, ctx, "import FILE [--dry-run] [--column NAME=FIELD]... [--gallons uk|us]",
        {"add the fill-ups of a CSV file, all or none; --dry-run only", "shows what would be added"},
        [&ctx, args] {
            // The import reads its own words, so that its checks name them as typed.
            std::vector<std::string> words{args->file};
            if (args->dryRun) {
                words.push_back("--dry-run");
            }
            for (const std::string& column : args->columns) {
                words.push_back("--column");
                words.push_back(column);
            }
            if (!args->gallons.empty()) {
                words.push_back("--gallons");
                words.push_back(args->gallons);
            }
            return CmdImport(ctx.Db(), ctx.Seam(), words);
        });
    command->add_option("FILE", args->file, "the CSV file to read")->required();
    command->add_flag("--dry-run", args->dryRun, "show what would be added and write nothing");
    command
        ->add_option("--column", args->columns,
                     std::string("read column NAME as FIELD, one of ") + ImportFieldNames)
        ->type_name("NAME=FIELD");
    command->add_option("--gallons", args->gallons, "the fuel column is in UK or US gallons")
        ->type_name("uk|us");
}
