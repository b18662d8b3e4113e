#include "import/outliers.h"

#include "store/figures.h"

#include <algorithm>

double MpgOf(const TripRecord& r) {
    return DistanceInMiles(r.Distance(), r.DistUnit()) / (r.FuelLitres() * GallonsPerLitre);
}

void FindOutliers(ImportPlan& plan) {
    std::vector<double> mpgs;
    for (const TripRecord& r : plan.rows) {
        if (r.InvalidFlag() == 0) {
            mpgs.push_back(MpgOf(r));
        }
    }
    if (mpgs.size() < 3) {
        return;
    }
    std::sort(mpgs.begin(), mpgs.end());
    const size_t mid = mpgs.size() / 2;
    plan.medianMpg = mpgs.size() % 2 == 1 ? mpgs[mid] : (mpgs[mid - 1] + mpgs[mid]) / 2;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const double mpg = MpgOf(plan.rows[i]);
        if (plan.rows[i].InvalidFlag() == 0 && (mpg > 3 * plan.medianMpg || mpg < plan.medianMpg / 3)) {
            plan.outliers.push_back({plan.rowLines[i], mpg});
        }
    }
}
