#pragma once

#include <cstdint>
#include <string>

// The fuel-economy figures shared by the calculator, the browser and the averages. Every step's result is
// rounded to a Real48 before the next step reads it.

constexpr double MilesPerKm = 0.62137119;
constexpr double LitresPerGallon = 4.546092;   // the UK (imperial) gallon of every figure
constexpr double UsGallonLitres = 3.785411784; // the US gallon, for files that give their fuel in it
constexpr double KmPerMile = 1.609344;
constexpr double MilesPerKmReciprocal = 0.62137119223733397; // 1 / KmPerMile
constexpr double GallonsPerLitre = 0.21996915152618997;      // 1 / LitresPerGallon
constexpr double AveragesKmFactor = 0.6213712;               // the averages' own factor for cost per 100 km

struct ResultsSet {
    double MilesPerGallon = 0;
    double MilesPerLitre = 0;
    double KmPerLitre = 0;
    double CostPer100Miles = 0;
    double CostPer100Km = 0;
    double MaxMilesPerTank = 0;
    double MaxKmPerTank = 0;
};

// Kilometres (any nonzero unit) to miles.
double DistanceInMiles(double distance, uint16_t unit);

// The calculator's way. d and litres must not be near zero.
ResultsSet ComputeResults(double milesDistance, double litres, double totalCost, double tankSize);
// The browser's way: the tank ranges from (d x T) / L and that times KmPerMile.
ResultsSet ComputeBrowserResults(double milesDistance, double litres, double totalCost, double tankSize);
// The averages' way, over sums: MilesPerLitre x T, and the seven-decimal km factor.
ResultsSet ComputeAverageResults(double milesDistance, double litres, double totalCost, double tankSize);

// Panel text of a value: eight significant digits, `decimals` places, the regional separator.
std::string PanelFigure(double value, int decimals);
