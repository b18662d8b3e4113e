#pragma once

#include "average/averagecore.h"
#include "store/calendar.h"
#include "store/figures.h"
#include "store/records.h"
#include "store/units.h"

#include <string>
#include <vector>

class Database;

// The trends of a date range: each usable fill-up with its figures in date order, their moving average,
// the range's own figures, monthly totals and the statistics of the command line. Plain C++, shared by
// the trends window and milebook-cli.

inline constexpr int MovingAverageSpan = 5;

struct TrendsRange {
    DateWord Start = 0;    // inclusive
    DateWord End = 0xFFFF; // inclusive
};

// The range of the last Apply that found records, which the CSV export also uses; the whole file when
// there was none.
TrendsRange RangeOf(const AveragesState& state);

// Litres per 100 km from kilometres per litre; 0 for 0.
double LitresPer100Km(double kmPerLitre);

// One fill-up that the averages would take.
struct FillUp {
    int RecordNo = 0;
    DateWord Date = 0;
    double Distance = 0; // as stored, in its own unit
    uint16_t DistUnit = 0;
    double Miles = 0;
    double Litres = 0;
    double Cost = 0;
    double MilesPerGallon = 0; // as the browser shows the record
    double LitresPer100Km = 0;
    double PricePerLitre = 0; // 0 when the fill-up has no cost: it has no price
    // Over this fill-up and the four before it, from their summed miles and litres like any average here.
    // The first four fill-ups of the range average over the ones there are, so the line starts at the
    // first point; every later value covers exactly five.
    double MovingMilesPerGallon = 0;
    double MovingLitresPer100Km = 0;
    // After a missed fill-up the distance covers fuel the log never saw: no economy point, no part of any
    // average of economy; its distance, fuel and cost still count in the totals.
    bool AfterMissed = false;

    bool HasPrice() const { return PricePerLitre != 0; }
};

struct MonthTotals {
    int Year = 0;
    int Month = 0;
    int FillUps = 0;
    double Miles = 0; // kilometre records converted
    double Litres = 0;
    double Cost = 0;
    double MilesPerGallon = 0; // from the month's totals; 0 in a month with no fill-up
    double LitresPer100Km = 0;
    // The part of the totals that the economy takes: all but the fill-ups after a missed one.
    int EconomyFillUps = 0;
    double EconomyMiles = 0;
    double EconomyLitres = 0;
};

struct Trends {
    TrendsRange Range;
    std::vector<FillUp> FillUps; // by date; fill-ups of one day in record order
    // The range's totals (miles) and figures, worked out as the averages window works out its own.
    double Miles = 0;
    double Litres = 0;
    double Cost = 0;
    // The sums the figures come from, as the averages window leaves out the fill-ups after a missed one.
    double EconomyMiles = 0;
    double EconomyLitres = 0;
    double EconomyCost = 0;
    int EconomyFillUps = 0;
    ResultsSet Figures;
    double LitresPer100Km = 0;
    // Every month from the first to the last dated fill-up; a month without one is a row of zeros.
    // Fill-ups whose date is not a calendar day have no month.
    std::vector<MonthTotals> Months;
};

// Takes the records in file order and works out the trends at the end.
class TrendsBuilder {
public:
    explicit TrendsBuilder(TrendsRange range);
    // Room for this many fill-ups, so that a long file is not copied as it grows.
    void Reserve(size_t records) { trends_.FillUps.reserve(records); }
    // Keeps the record when the averages would take it.
    void Add(int recordNo, const TripRecord& record);
    Trends Finish(double tankSize);

private:
    Trends trends_;
};

// Reads the file once, through `buffer`. False when a read failed; the failure has been reported and
// `trends` holds nothing.
bool ReadTrends(Database& db, TrendsRange range, TripRecord& buffer, Trends& trends);

// A figure worked out both ways (miles per UK gallon and litres per 100 km) in the chosen unit: the
// two kept as they are, the others from the miles per gallon.
double EconomyIn(double milesPerGallon, double litresPer100Km, EconomyUnit unit);
// The economy the trends window draws: its "Litres / 100 km" switch shows litres per 100 km, and off it
// shows the driver's unit, or miles per gallon for a driver who chose litres per 100 km already.
EconomyUnit ShownEconomy(EconomyUnit chosen, bool litresSwitch);
// The unit after a figure in the charts' texts: "mpg", "US mpg", "L/100 km", "km/L".
std::string EconomySuffix(EconomyUnit unit);

// What the charts say of the point under the mouse, Windows-1252 with the regional decimal separator:
// "Record 5: 15 Dec 2023, 480.00 Kms, 40.00 Litres, \xA3 60.00, 33.90 mpg". The fuel and its price in
// `units.fuel`, the economy in `units.economy`, the money in `units.currency` (Windows-1252).
enum class Figure { Economy, Price };
std::string FillUpText(const FillUp& fillUp, Figure figure, const Units& units = {});
// "1 fill-up, 298.26 miles, 40.00 litres, \xA3 60.00, 33.90 mpg, 8.33 L/100 km"; the caller names the
// month. The economy in the chosen unit, with litres per 100 km beside it unless that is the unit.
std::string MonthTotalsText(const MonthTotals& month, const Units& units = {});

// The statistics of a range.
struct StatPoint {
    int RecordNo = 0;
    DateWord Date = 0;
    double Value = 0;
};
struct TrendsStats {
    int FillUps = 0;
    // Best, worst and median are taken over the fill-ups with an economy; without one they are not known.
    bool HasEconomy = false;
    StatPoint BestMpg;
    StatPoint WorstMpg;
    StatPoint MedianMpg; // the lower middle one when the count is even, so it is a real fill-up
    bool HasPrices = false;
    StatPoint LowestPrice;
    StatPoint HighestPrice;
    double CostPerMile = 0;
    double CostPerKm = 0;
    double LitresPer100Km = 0;
};
// Ties go to the earlier fill-up.
TrendsStats StatsOf(const Trends& trends);

// Lines for a person to read (the JSON is the command line's, beside its other JSON). fromText and toText
// are the range as the averages window shows it.
// The economy and the prices in the driver's units (miles per UK gallon and litres by default).
std::string StatsText(const Trends& trends, const TrendsStats& stats, const std::string& fromText,
                      const std::string& toText, const Units& units = {});

// The household: several vehicles' trends over one range, side by side, and their totals.
struct VehicleTotals {
    std::string Name; // UTF-8
    int FillUps = 0;
    double Miles = 0;
    double Litres = 0;
    double Cost = 0;
    double MilesPerGallon = 0; // from the totals, as the averages work it out; 0 without fuel
    double CostPerMile = 0;    // 0 without miles
};
struct HouseholdMonth {
    int Year = 0;
    int Month = 0;
    std::vector<double> Cost;   // each vehicle's, in the order of the household's vehicles
    double Total = 0;           // the household's, when all its vehicles keep one currency; else 0
    std::vector<double> Totals; // the household's in each currency, in the order of ByCurrency
};
struct Household {
    TrendsRange Range;
    std::vector<std::string> Names;      // UTF-8, in the garage's order
    std::vector<Trends> Vehicles;        // each vehicle's trends over the range
    std::vector<VehicleTotals> Totals;   // each vehicle's
    std::vector<std::string> Currencies; // each vehicle's symbol, UTF-8 (empty: not known, no fill-ups)
    // The household's: the sums, and the figures worked out from them. Money in different currencies is
    // never added: with more than one, All's cost and cost per mile are 0 and ByCurrency has them.
    VehicleTotals All;
    std::vector<std::string> CurrencyNames; // the currencies of the household, in the order first met
    std::vector<VehicleTotals> ByCurrency;  // the vehicles of each currency together, named "Household £"
    bool MixedCurrencies() const { return CurrencyNames.size() > 1; }
    // Every month from the first to the last dated fill-up of any vehicle.
    std::vector<HouseholdMonth> Months;
};
// Puts each vehicle's trends (read with ReadTrends over `range`) together. `currencies` names each
// vehicle's currency (UTF-8); none given is the pound for all.
Household HouseholdOf(TrendsRange range, std::vector<std::string> names, std::vector<Trends> vehicles,
                      std::vector<std::string> currencies = {});
// The table of totals and the monthly costs, for a person to read (UTF-8; figures with a point, no
// grouping, as the command line writes them).
std::string HouseholdText(const Household& household);

// Thinning for charts of many points: the indices of the points to draw so that no two fall in one cell
// of a grid whose cells are no larger than a pixel. The picture stays the same; the chart draws less.
std::vector<int> OnePointPerCell(const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                                 double cellWidth, double y0, double cellHeight);
// For a line: per column of the grid the first, lowest, highest and last point, in their order, so
// the line covers the same pixels.
std::vector<int> LineThroughColumns(const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                                    double cellWidth);

// The point under the mouse: the index of the point nearest to (x, y) when it lies within `radius`,
// all in pixels; -1 when none does. Ties go to the earlier point.
struct PixelPoint {
    double x = 0;
    double y = 0;
};
int NearestWithin(const std::vector<PixelPoint>& points, double x, double y, double radius);
