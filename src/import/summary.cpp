// The dry run's text of a plan (ImportSummary, in importcore.h).

#include "import/importcore.h"
#include "import/messages.h"
#include "import/outliers.h"

#include "store/cp1252.h"
#include "store/figures.h"
#include "store/oddprocs.h"

#include <algorithm>
#include <cstdint>

namespace {

// A figure with two decimals, the decimal sign and the thousands grouping of `numbers`.
std::string Figure(double value, const SummaryNumbers& numbers) {
    // Two decimals suit distances, volumes, totals and mpg; prices per litre go through PlainFixed
    // with three instead.
    return GroupedText(12, 2, value, numbers.decimal, numbers.group);
}

// "a, b, c", each as a message shows a text of the file.
std::string CommaList(const std::vector<std::string>& items) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        list += (i == 0 ? "" : ", ") + Shown(items[i]);
    }
    return list;
}

// The rows to add and the duplicates, the layout and vehicle, the partial, marked and starting rows.
std::string CountsText(const ImportPlan& plan) {
    std::string out;
    out += "Rows to add: " + std::to_string(plan.rows.size()) + "\n";
    out += "Duplicates skipped: " + std::to_string(plan.duplicates) + "\n";
    // A layout name wins over the columnsChosen flag, so the flag shows only when no layout is
    // named; with neither, the columns were matched by name.
    out += "Layout: " +
           (!plan.layout.empty() ? plan.layout
            : plan.columnsChosen ? std::string("columns chosen by you")
                                 : std::string("columns matched by their names")) +
           "\n";
    if (!plan.encoding.empty()) {
        out += "Encoding: " + plan.encoding + "\n";
    }
    if (!plan.vehicle.empty()) {
        out += "Vehicle: " + Shown(plan.vehicle) + "\n";
    }
    if (plan.takesVehicleName) {
        // The new name is held in Windows-1252, so it is converted before Shown, while
        // plan.vehicle above is passed as it is.
        out += "The log takes the vehicle name " + Shown(Cp1252ToUtf8(plan.newVehicleName)) + "\n";
    }

    if (plan.mergedPartials > 0) {
        out +=
            "Partial fill-ups merged into the next full one: " + std::to_string(plan.mergedPartials) + "\n";
    }
    if (plan.afterMissed > 0) {
        out += "Fill-ups after a missed one (economy left out): " + std::to_string(plan.afterMissed) + "\n";
    }
    if (plan.markedInvalid > 0) {
        out += "Rows stored marked Invalid: " + std::to_string(plan.markedInvalid) + "\n";
    }
    if (plan.noCost) {
        out += "No costs in the file: every fill-up is stored at cost 0, so the cost figures of its dates "
               "read low\n";
    }
    if (!plan.currency.empty()) {
        out += "Costs in " + Shown(plan.currency) + " stored as they are\n";
    }
    if (plan.startLine > 0) {
        out += "Starting reading: line " + std::to_string(plan.startLine) + " (its fuel is not added)\n";
    }
    return out;
}

// The first and last date of the rows, their totals, the ranges of mpg (of the valid rows) and of price per
// litre (of the rows with a cost), and a note when some rows fall before the last stored record.
std::string TotalsText(const ImportPlan& plan, const SummaryNumbers& numbers) {
    // The dates start at opposite extremes so that the first row replaces both. Without rows these
    // starting values would be printed, which is why ImportSummary calls this only when the plan
    // has rows.
    DateWord firstDate = 0xFFFF, lastDate = 0;
    double miles = 0, litres = 0, cost = 0;
    double mpgLow = 0, mpgHigh = 0, priceLow = 0, priceHigh = 0;
    bool mpgSeen = false;
    const ImportRows& rows = plan.rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        firstDate = std::min(firstDate, rows.EntryDate(i));
        lastDate = std::max(lastDate, rows.EntryDate(i));
        // The unit is read for each row, because a file may give its own distance unit row by row;
        // the sum is in miles whatever the mix.
        miles += DistanceInMiles(rows.Distance(i), rows.DistUnit(i));
        litres += rows.FuelLitres(i);
        cost += rows.FuelCost(i);
        // Rows marked invalid or following a missed fill-up still count in the dates and totals
        // above; only the mpg range leaves them out.
        if (rows.InvalidFlag(i) == 0 && !rows.AfterMissed(i)) {
            const double mpg = MpgOf(rows, i);
            // The first valid row sets both ends of the range; otherwise the initial 0 would stay
            // as the lowest mpg.
            mpgLow = mpgSeen ? std::min(mpgLow, mpg) : mpg;
            mpgHigh = mpgSeen ? std::max(mpgHigh, mpg) : mpg;
            mpgSeen = true;
        }
    }
    const bool priceSeen = PlanPriceRange(plan, priceLow, priceHigh);
    std::string out;
    out += "First date: " + DateText(firstDate, 0) + "\n";
    out += "Last date: " + DateText(lastDate, 0) + "\n";
    out += "Total miles: " + Figure(miles, numbers) + "\n";
    out += "Total litres: " + Figure(litres, numbers) + "\n";
    out += "Total cost: " + Figure(cost, numbers) + "\n";
    if (mpgSeen) {
        out += "Miles per gallon: " + Figure(mpgLow, numbers) + " to " + Figure(mpgHigh, numbers) + "\n";
    }
    if (priceSeen) {
        // The third decimal keeps close prices apart: 1.461 and 1.464 would both read 1.46 with
        // two.
        out += "Price per litre: " + PlainFixed(12, 3, priceLow, numbers.decimal) + " to " +
               PlainFixed(12, 3, priceHigh, numbers.decimal) + "\n";
    }
    // firstDate is the earliest of all the rows, so this one comparison covers them all. A first
    // row on the same date as the last stored record gives no note.
    if (plan.lastStoredDate > 32 && firstDate < plan.lastStoredDate) {
        out += "Some rows fall before the last stored record (" + DateText(plan.lastStoredDate, 0) +
               "): Rebuild puts the log in date order.\n";
    }
    return out;
}

// The warnings, then the outliers: one line each.
std::vector<std::string> Warnings(const ImportPlan& plan, const SummaryNumbers& numbers) {
    // Works on a copy, as the plan is const here. The outliers go after the plan's own warnings,
    // so they are the first to be cut when ImportSummary limits the list.
    std::vector<std::string> problems = plan.warnings;
    for (const auto& [line, mpg] : plan.outliers) {
        problems.push_back("line " + std::to_string(line) + ": " + Figure(mpg, numbers) + " mpg is " +
                           (mpg > plan.medianMpg ? "over three times" : "under a third of") + " the median " +
                           Figure(plan.medianMpg, numbers) + " mpg");
    }
    return problems;
}

} // namespace

// Divides each row's cost by its litres, so a cost of 60 for 40 litres counts as 1.5. Rows at cost
// 0 are passed over, as they would pull the low end to 0. When no row has a cost it returns false
// and leaves `low` and `high` untouched.
bool PlanPriceRange(const ImportPlan& plan, double& low, double& high) {
    bool seen = false;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const double cost = plan.rows.FuelCost(i);
        if (cost > 0) {
            const double price = cost / plan.rows.FuelLitres(i);
            low = seen ? std::min(low, price) : price;
            high = seen ? std::max(high, price) : price;
            seen = true;
        }
    }
    return seen;
}

// A file error replaces the whole summary. Otherwise the counts come first, then the totals, and
// last the errors and warnings, which share one allowance of lines.
std::string ImportSummary(const ImportPlan& plan, int maxProblems, const SummaryNumbers& numbers) {
    if (!plan.fileError.empty()) {
        // The full stop is added here, so fileError texts are written without one.
        return "The file cannot be imported: " + plan.fileError + ".\n";
    }
    std::string out = CountsText(plan);
    if (!plan.rows.empty()) {
        out += TotalsText(plan, numbers);
    }
    out += "Errors: " + std::to_string(plan.rowErrors.size()) + "\n";
    if (!plan.ignoredColumns.empty()) {
        out += "Columns ignored: " + CommaList(plan.ignoredColumns) + "\n";
    }
    if (!plan.ignoredSections.empty()) {
        out += "Sections ignored: " + CommaList(plan.ignoredSections) + "\n";
    }
    if (plan.tooMany) {
        out += "The database holds " + std::to_string(plan.existingRecords) + " records; with " +
               std::to_string(plan.rows.size()) + " more it would pass 65535, the most it can hold.\n";
    }
    // A file of bad rows gives a page, not a line for each: the first errors, then the first warnings, in
    // the room `maxProblems` leaves.
    size_t room = maxProblems < 0 ? SIZE_MAX : static_cast<size_t>(maxProblems);
    // Errors take from the room first. With maxProblems 10 and 4 errors, all within the caps, 6
    // lines are left for warnings; with 0, only the "... and" counts appear.
    const size_t errors = std::min({plan.rowErrors.size(), room, static_cast<size_t>(MaxSummaryErrors)});
    for (size_t i = 0; i < errors; ++i) {
        out += "line " + std::to_string(plan.rowErrors[i].line) + ": " + plan.rowErrors[i].reason + "\n";
    }
    if (const size_t rest = plan.rowErrors.size() - errors; rest > 0) {
        out += "... and " + std::to_string(rest) +
               (rest == 1 ? " more row with errors\n" : " more rows with errors\n");
    }
    // Cannot wrap below zero, since `errors` was capped by `room`.
    room -= errors;
    // The full list is built before it is cut, so that the count of warnings left out includes the
    // outliers.
    const std::vector<std::string> warnings = Warnings(plan, numbers);
    const size_t shown = std::min({warnings.size(), room, static_cast<size_t>(MaxSummaryWarnings)});
    for (size_t i = 0; i < shown; ++i) {
        out += warnings[i] + "\n";
    }
    if (const size_t rest = warnings.size() - shown; rest > 0) {
        out += "... and " + std::to_string(rest) + (rest == 1 ? " more warning\n" : " more warnings\n");
    }
    return out;
}
