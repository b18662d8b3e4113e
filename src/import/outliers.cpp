/*
 * Economy is worked out per row and over the whole plan, and valid rows far from the median are
 * noted by their file line but stay in the plan.
 */
#include "import/outliers.h"

#include "store/figures.h"

#include <algorithm>

double MpgOf(const ImportRows& rows, size_t i) {
    return DistanceInMiles(rows.Distance(i), rows.DistUnit(i)) / (rows.FuelLitres(i) * GallonsPerLitre);
}

double PlanMpg(const ImportPlan& plan) {
    double miles = 0, litres = 0;
    const ImportRows& rows = plan.rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows.InvalidFlag(i) == 0) {
            miles += DistanceInMiles(rows.Distance(i), rows.DistUnit(i));
            litres += rows.FuelLitres(i);
        }
    }
    // Total miles over total fuel, not the mean of the rows' figures; 0 when no fuel was counted.
    return litres > 0 ? miles / (litres * GallonsPerLitre) : 0;
}

void FindOutliers(ImportPlan& plan) {
    std::vector<double> mpgs;
    mpgs.reserve(plan.rows.size());
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        if (plan.rows.InvalidFlag(i) == 0) {
            mpgs.push_back(MpgOf(plan.rows, i));
        }
    }
    if (mpgs.size() < 3) {
        return;
    }
    // The median without sorting it all: the middle value, and for an even count the largest below it.
    const size_t mid = mpgs.size() / 2;
    // This reorders mpgs, so its places no longer match the rows: 30, 50, 40, 20 gives upper 40,
    // then 30 below it, median 35.
    std::nth_element(mpgs.begin(), mpgs.begin() + static_cast<long>(mid), mpgs.end());
    const double upper = mpgs[mid];
    plan.medianMpg =
        mpgs.size() % 2 == 1
            ? upper
            : (*std::max_element(mpgs.begin(), mpgs.begin() + static_cast<long>(mid)) + upper) / 2;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const double mpg = MpgOf(plan.rows, i);
        // Both limits are strict: with a median of 30, rows at 90 and 10 are not noted.
        if (plan.rows.InvalidFlag(i) == 0 && (mpg > 3 * plan.medianMpg || mpg < plan.medianMpg / 3)) {
            plan.outliers.push_back({plan.rowLines[i], mpg});
        }
    }
}
