#include "import/outliers.h"

#include "store/figures.h"

#include <algorithm>

double MpgOf(const TripRecord& r) {
    return DistanceInMiles(r.Distance(), r.DistUnit()) / (r.FuelLitres() * GallonsPerLitre);
}

double PlanMpg(const ImportPlan& plan) {
    double miles = 0, litres = 0;
    for (const TripRecord& r : plan.rows) {
        if (r.InvalidFlag() == 0) {
            miles += DistanceInMiles(r.Distance(), r.DistUnit());
            litres += r.FuelLitres();
        }
    }
    return litres > 0 ? miles / (litres * GallonsPerLitre) : 0;
}

void FindOutliers(ImportPlan& plan) {
    std::vector<double> mpgs;
    mpgs.reserve(plan.rows.size());
    for (const TripRecord& r : plan.rows) {
        if (r.InvalidFlag() == 0) {
            mpgs.push_back(MpgOf(r));
        }
    }
    if (mpgs.size() < 3) {
        return;
    }
    // The median without sorting it all: the middle value, and for an even count the largest below it.
    const size_t mid = mpgs.size() / 2;
    std::nth_element(mpgs.begin(), mpgs.begin() + static_cast<long>(mid), mpgs.end());
    const double upper = mpgs[mid];
    plan.medianMpg =
        mpgs.size() % 2 == 1
            ? upper
            : (*std::max_element(mpgs.begin(), mpgs.begin() + static_cast<long>(mid)) + upper) / 2;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const double mpg = MpgOf(plan.rows[i]);
        if (plan.rows[i].InvalidFlag() == 0 && (mpg > 3 * plan.medianMpg || mpg < plan.medianMpg / 3)) {
            plan.outliers.push_back({plan.rowLines[i], mpg});
        }
    }
}
