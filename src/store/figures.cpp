/*
 * Turns distance, fuel, cost and tank size into economy figures, in three variants sharing their
 * first five steps. They differ in the km cost factor or the route to the tank range, so last
 * digits can differ. The formulas take miles, so kilometres go through DistanceInMiles first.
 */
#include "store/figures.h"

#include "store/oddprocs.h"
#include "store/real48.h"

double DistanceInMiles(double distance, uint16_t unit) {
    return unit > 0 ? Round48(distance * MilesPerKm) : distance;
}

namespace {

// Steps shared by all three ways: per litre, per gallon, km per litre, cost per 100 miles and km.
ResultsSet CommonFigures(double d, double litres, double cost, double kmFactor) {
    // Both d and litres are divisors here, unchecked. With d 400, litres 40, cost 60: 10 miles per
    // litre, 45.46092 per gallon, 15 per 100 miles.
    ResultsSet r;
    r.MilesPerLitre = Round48(d / litres);
    r.MilesPerGallon = Round48(r.MilesPerLitre * LitresPerGallon);
    r.KmPerLitre = Round48(r.MilesPerLitre * KmPerMile);
    r.CostPer100Miles = Round48((cost * 100) / d);
    r.CostPer100Km = Round48(r.CostPer100Miles * kmFactor);
    return r;
}

} // namespace

ResultsSet ComputeResults(double d, double litres, double cost, double tank) {
    ResultsSet r = CommonFigures(d, litres, cost, MilesPerKmReciprocal);
    r.MaxMilesPerTank = Round48((r.MilesPerGallon * GallonsPerLitre) * tank);
    r.MaxKmPerTank = Round48(r.KmPerLitre * tank);
    return r;
}

ResultsSet ComputeBrowserResults(double d, double litres, double cost, double tank) {
    ResultsSet r = CommonFigures(d, litres, cost, MilesPerKmReciprocal);
    // Multiplies before dividing, so no rounded per-litre figure enters: 400 x 50 / 40 gives 500.
    r.MaxMilesPerTank = Round48((d * tank) / litres);
    r.MaxKmPerTank = Round48(r.MaxMilesPerTank * KmPerMile);
    return r;
}

ResultsSet ComputeAverageResults(double d, double litres, double cost, double tank) {
    ResultsSet r = CommonFigures(d, litres, cost, AveragesKmFactor);
    r.MaxMilesPerTank = Round48(r.MilesPerLitre * tank);
    r.MaxKmPerTank = Round48(r.KmPerLitre * tank);
    return r;
}

std::string PanelFigure(double value, int decimals) {
    return PlainFixed(8, decimals, value, DecimalSeparator());
}
