#include "cli/importcmd.h"

#include "cli/consoleseam.h"
#include "import/importcore.h"
#include "store/datasets.h"

#include <cstdio>

namespace {

int Usage(const std::string& what) {
    std::fprintf(stderr,
                 "milebook-cli: %s\n\nusage: milebook-cli [-C DIR] import FILE [--dry-run] "
                 "[--column NAME=FIELD]... [--gallons uk|us]\nFIELD is one of %s.\n",
                 what.c_str(), ImportFieldNames);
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
                if (value.find('=') == std::string::npos || value.front() == '=') {
                    return Usage("--column takes NAME=FIELD, not '" + value + "'");
                }
                options.columns.push_back(value);
            } else if (value == "uk" || value == "us") {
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
    std::fflush(stdout);
    int status = 0;
    if (plan.Refused()) {
        std::fprintf(stderr, "milebook-cli: nothing imported: %s\n",
                     plan.tooMany ? "the database would pass 65535 records"
                                  : (std::to_string(plan.rowErrors.size()) + " row" +
                                     (plan.rowErrors.size() == 1 ? " has an error" : "s have errors"))
                                        .c_str());
        status = 1;
    } else if (dryRun) {
        std::fprintf(stderr, "milebook-cli: dry run: nothing written\n");
    } else if (plan.rows.empty()) {
        std::fprintf(stderr, "milebook-cli: every row is already in the database; nothing to add\n");
    } else if (!WriteImport(db, plan)) {
        status = 1;
    }
    db.CloseDatabase();
    return status == 0 && db.IoOk && !seam.failed ? 0 : 1;
}
