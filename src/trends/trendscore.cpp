/*
 * Turns a log's fill-up records into the figures behind the charts, then into the texts that show
 * them. Records pass one by one through TrendsBuilder::Add, which filters by range and keeps
 * running sums; Finish sorts them by date and derives the moving average and the month rows, so it
 * has to come after the last Add. StatsOf and the text functions read the finished Trends, and
 * HouseholdOf merges several of them into per-vehicle, per-currency and per-month totals. Sums of
 * one vehicle go through Round48 at every addition to agree with the averages. The remaining
 * helpers thin out chart points and find the one nearest to a position.
 */
#include "trends/trendscore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <unordered_set>

// The averages' range counts only if they found records; otherwise the default range is returned.
TrendsRange RangeOf(const AveragesState& state) {
    if (state.RecordsFound > 0) {
        return {state.RangeStart, state.RangeEnd};
    }
    return {};
}

double LitresPer100Km(double kmPerLitre) {
    // Zero stands for "no economy" and is passed on as zero instead of being divided by. For
    // example, 12.5 km per litre gives 8 litres per 100 km.
    return kmPerLitre == 0 ? 0 : Round48(100 / kmPerLitre);
}

namespace {

// The miles that the averages add for a fill-up: a kilometre distance converted without rounding.
double AveragesMiles(const FillUp& f) {
    return f.DistUnit != 0 ? f.Distance * MilesPerKm : f.Distance;
}

// Miles per gallon and litres per 100 km from summed miles and litres, as the averages work them out.
void EconomyOf(double miles, double litres, double& mpg, double& litresPer100Km) {
    // Both figures come from the same rounded miles per litre. Dividing afresh for each, or
    // rounding only at the end, could change the last digits and part company with the averages.
    const double milesPerLitre = Round48(miles / litres);
    mpg = Round48(milesPerLitre * LitresPerGallon);
    litresPer100Km = LitresPer100Km(Round48(milesPerLitre * KmPerMile));
}

} // namespace

TrendsBuilder::TrendsBuilder(TrendsRange range) {
    // The range is kept inside trends_ itself, where Add tests against it and Finish carries it
    // over to the next run.
    trends_.Range = range;
}

// Takes one record into the sums and the list; a record outside the range leaves no trace.
// Fill-ups are appended in the order of the calls, which Finish relies on to keep one day's
// fill-ups in record order.
void TrendsBuilder::Add(int recordNo, const TripRecord& record) {
    if (!RecordInRange(record, trends_.Range.Start, trends_.Range.End)) {
        return;
    }
    FillUp f;
    f.RecordNo = recordNo;
    f.Date = record.EntryDate();
    f.Distance = record.Distance();
    f.DistUnit = record.DistUnit();
    f.Litres = record.FuelLitres();
    f.Cost = record.FuelCost();
    // Summed as the averages sum them; the record's own figures use the rounded miles, as the browser does.
    trends_.Miles = Round48(trends_.Miles + AveragesMiles(f));
    trends_.Litres = Round48(trends_.Litres + f.Litres);
    trends_.Cost = Round48(trends_.Cost + f.Cost);
    f.AfterMissed = record.AfterMissed();
    // A fill-up after a missed one counts in the distance, fuel and cost totals but not in the
    // economy sums, since its distance was not driven on its recorded fuel alone. Hence two sets
    // of sums, which differ as soon as one such fill-up is in range.
    if (!f.AfterMissed) {
        trends_.EconomyMiles = Round48(trends_.EconomyMiles + AveragesMiles(f));
        trends_.EconomyLitres = Round48(trends_.EconomyLitres + f.Litres);
        trends_.EconomyCost = Round48(trends_.EconomyCost + f.Cost);
        ++trends_.EconomyFillUps;
    }
    f.Miles = DistanceInMiles(f.Distance, f.DistUnit);
    const ResultsSet r = ComputeBrowserResults(f.Miles, f.Litres, f.Cost, 0);
    f.MilesPerGallon = r.MilesPerGallon;
    f.LitresPer100Km = LitresPer100Km(r.KmPerLitre);
    // A fill-up with no cost gets price 0. Otherwise 60.00 for 40 litres gives 1.5 per litre,
    // always per litre; the text functions convert to the driver's fuel unit.
    f.PricePerLitre = IsNearZero(f.Cost) ? 0 : Round48(f.Cost / f.Litres);
    trends_.FillUps.push_back(f);
}

// Hands over the collected data and completes it: figures of the whole range, date order, moving
// average, months. The steps depend on each other, as both the moving average and the month rows
// walk the list in date order.
Trends TrendsBuilder::Finish(double tankSize) {
    Trends t = std::move(trends_);
    // A moved-from object has no defined content, so the builder gets a fresh one with the same
    // range and can start collecting again.
    trends_ = Trends{};
    trends_.Range = t.Range;
    if (t.FillUps.empty()) {
        return t;
    }
    // With nothing but fill-ups after missed ones the economy sums are empty, so the figures keep
    // their initial values rather than being computed from zeros.
    if (t.EconomyFillUps > 0) {
        t.Figures = ComputeAverageResults(t.EconomyMiles, t.EconomyLitres, t.EconomyCost, tankSize);
        t.LitresPer100Km = LitresPer100Km(t.Figures.KmPerLitre);
    }

    // File order is record order, so a stable sort keeps one day's fill-ups in record order.
    std::stable_sort(t.FillUps.begin(), t.FillUps.end(),
                     [](const FillUp& a, const FillUp& b) { return a.Date < b.Date; });

    // The moving average runs over the fill-ups that have an economy: a fill-up after a missed one has
    // no point and is no part of the five.
    std::vector<size_t> economy;
    // Holds positions in the sorted list, so it can only be filled after the sort.
    economy.reserve(static_cast<size_t>(t.EconomyFillUps));
    for (size_t i = 0; i < t.FillUps.size(); ++i) {
        if (!t.FillUps[i].AfterMissed) {
            economy.push_back(i);
        }
    }
    for (size_t k = 0; k < economy.size(); ++k) {
        // The window ends at fill-up k and is shorter at the start. With a span of 5, k = 2
        // averages positions 0 to 2 and k = 6 averages 2 to 6. The comparison comes before the
        // subtraction because size_t would wrap below zero.
        const size_t first = k + 1 >= MovingAverageSpan ? k + 1 - MovingAverageSpan : 0;
        double miles = 0;
        double litres = 0;
        for (size_t j = first; j <= k; ++j) {
            // Miles and litres are summed before dividing, so large fill-ups weigh more. 100 miles
            // on 10 litres and 300 miles on 50 give 400 / 60, about 6.67 miles per litre, not the
            // mean of 10 and 6.
            miles = Round48(miles + AveragesMiles(t.FillUps[economy[j]]));
            litres = Round48(litres + t.FillUps[economy[j]].Litres);
        }
        FillUp& f = t.FillUps[economy[k]];
        EconomyOf(miles, litres, f.MovingMilesPerGallon, f.MovingLitresPer100Km);
    }

    for (const FillUp& f : t.FillUps) {
        // A fill-up without a valid date belongs to no month. It stays in the list and the totals,
        // so the month rows can add up to less than the whole range.
        if (!IsCalendarDate(f.Date)) {
            continue;
        }
        const CivilDate d = UnpackDate(f.Date);
        // The table begins at the month of the earliest dated fill-up.
        if (t.Months.empty()) {
            t.Months.push_back({d.year, d.month});
        }
        // Dated fill-ups come in date order: step month by month, leaving empty months as zero rows.
        while (t.Months.back().Year != d.year || t.Months.back().Month != d.month) {
            const MonthTotals& last = t.Months.back();
            MonthTotals next;
            next.Year = last.Month == 12 ? last.Year + 1 : last.Year;
            next.Month = last.Month == 12 ? 1 : last.Month + 1;
            // The new row is complete before it is added, because push_back may move the rows and
            // leave the reference to the last one dangling. After December 2023 comes January
            // 2024.
            t.Months.push_back(next);
        }
        MonthTotals& m = t.Months.back();
        ++m.FillUps;
        m.Miles = Round48(m.Miles + AveragesMiles(f));
        m.Litres = Round48(m.Litres + f.Litres);
        m.Cost = Round48(m.Cost + f.Cost);
        if (!f.AfterMissed) {
            ++m.EconomyFillUps;
            m.EconomyMiles = Round48(m.EconomyMiles + AveragesMiles(f));
            m.EconomyLitres = Round48(m.EconomyLitres + f.Litres);
        }
    }
    for (MonthTotals& m : t.Months) {
        // Months that are empty, or hold only fill-ups after missed ones, have no litres to divide
        // by and keep their initial economy.
        if (m.EconomyFillUps > 0) {
            EconomyOf(m.EconomyMiles, m.EconomyLitres, m.MilesPerGallon, m.LitresPer100Km);
        }
    }
    return t;
}

// Scans the log once through a builder. On failure the caller gets a Trends with only the range
// set, never the sums of a half-read file.
bool ReadTrends(Database& db, TrendsRange range, TripRecord& buffer, Trends& trends) {
    TrendsBuilder builder(range);
    // A negative record number would turn into an enormous size_t, hence the lower limit of zero.
    builder.Reserve(static_cast<size_t>(std::max(0, db.LastRecordNumber())));
    int recordNo = 0;
    const bool ok = ScanRecords(db, buffer, [&](const TripRecord& record) {
        // The number goes up for every record scanned, before Add looks at the range, so it is the
        // record's place in the file and not its place among the charted fill-ups.
        builder.Add(++recordNo, record);
        return true;
    });
    trends = ok ? builder.Finish(db.Header.TankSize()) : Trends{range};
    return ok;
}

// The two figures that are already stored are returned untouched; the other units are converted
// from UK miles per gallon.
double EconomyIn(double milesPerGallon, double litresPer100Km, EconomyUnit unit) {
    switch (unit) {
    case EconomyUnit::UkMpg:
        return milesPerGallon;
    case EconomyUnit::LitresPer100Km:
        return litresPer100Km;
    default:
        return EconomyFromUkMpg(milesPerGallon, unit);
    }
}

// With the switch off, a driver whose chosen unit is litres per 100 km sees UK mpg, so the two
// positions of the switch never show the same unit.
EconomyUnit ShownEconomy(EconomyUnit chosen, bool litresSwitch) {
    if (litresSwitch) {
        return EconomyUnit::LitresPer100Km;
    }
    return chosen == EconomyUnit::LitresPer100Km ? EconomyUnit::UkMpg : chosen;
}

std::string EconomySuffix(EconomyUnit unit) {
    // Indexed by the enum's value, so the order must follow EconomyUnit and a new unit needs an
    // entry here.
    static const char* const names[] = {"mpg", "US mpg", "L/100 km", "km/L"};
    return names[static_cast<int>(unit)];
}

namespace {

// "40.00 Litres", "10.57 US gallons": the fuel in the chosen unit; a panel's figure or, grouped, a
// month's total.
std::string FuelText(double litres, FuelUnit unit, bool panel) {
    std::string name = FuelUnitName(unit);
    // Only L and G are lowered, so that the capitals of "US" survive within a running sentence.
    if (!panel) {
        for (char& c : name) {
            c = c == 'L' || c == 'G' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    const double amount = FromLitres(litres, unit);
    return (panel ? PanelFigure(amount, 2) : RegionalFigure(amount, 2)) + " " + name;
}

} // namespace

// Builds the one-line description of a fill-up. Fuel, price and economy follow the chosen units,
// but the distance stays in the unit it was recorded in.
std::string FillUpText(const FillUp& f, Figure figure, const Units& units) {
    std::string figureText;
    if (figure == Figure::Price) {
        figureText = units.currency + " " + PanelFigure(PricePerUnit(f.PricePerLitre, units.fuel), 3) +
                     " a " + (units.fuel == FuelUnit::Litres ? "litre" : "gallon");
    } else {
        figureText = PanelFigure(EconomyIn(f.MilesPerGallon, f.LitresPer100Km, units.economy), 2) + " " +
                     EconomySuffix(units.economy);
    }
    return "Record " + std::to_string(f.RecordNo) + ": " + DateText(f.Date, 0) + ", " +
           PanelFigure(f.Distance, 2) + (f.DistUnit != 0 ? " Kms, " : " Miles, ") +
           FuelText(f.Litres, units.fuel, true) + ", " + units.currency + " " + PanelFigure(f.Cost, 2) +
           ", " + figureText;
}

std::string MonthTotalsText(const MonthTotals& m, const Units& units) {
    std::string text = std::to_string(m.FillUps) + (m.FillUps == 1 ? " fill-up, " : " fill-ups, ") +
                       RegionalFigure(m.Miles, 2) + " miles, " + FuelText(m.Litres, units.fuel, false) +
                       ", " + units.currency + " " + RegionalFigure(m.Cost, 2);
    // An empty month ends after its cost, as it has no economy to tell.
    if (m.FillUps > 0) {
        text += ", " + RegionalFigure(EconomyIn(m.MilesPerGallon, m.LitresPer100Km, units.economy), 2) + " " +
                EconomySuffix(units.economy);
        // Litres per 100 km are added beside the other units only, or the same figure would appear
        // twice.
        if (units.economy != EconomyUnit::LitresPer100Km) {
            text += ", " + RegionalFigure(m.LitresPer100Km, 2) + " L/100 km";
        }
    }
    return text;
}

// Picks out the notable fill-ups and copies the overall figures. Values stay in UK mpg and price
// per litre; StatsText converts them.
TrendsStats StatsOf(const Trends& t) {
    TrendsStats s;
    s.FillUps = static_cast<int>(t.FillUps.size());
    if (t.FillUps.empty()) {
        return s;
    }
    auto point = [](const FillUp& f, double value) { return StatPoint{f.RecordNo, f.Date, value}; };
    std::vector<size_t> order;
    order.reserve(t.FillUps.size());
    for (size_t i = 0; i < t.FillUps.size(); ++i) {
        if (!t.FillUps[i].AfterMissed) {
            order.push_back(i);
        }
    }
    s.HasEconomy = !order.empty();
    if (s.HasEconomy) {
        // Positions are sorted, not fill-ups, so the list keeps its date order. Because the sort
        // is stable, the front is the earliest of those sharing the lowest figure.
        std::stable_sort(order.begin(), order.end(), [&t](size_t a, size_t b) {
            return t.FillUps[a].MilesPerGallon < t.FillUps[b].MilesPerGallon;
        });
        s.WorstMpg = point(t.FillUps[order.front()], t.FillUps[order.front()].MilesPerGallon);
        // The best is the earliest of those that share the highest figure.
        size_t best = order.back();
        // The last position of the sort would be the latest of equal bests, so the date-ordered
        // list is searched from its start. Exact comparison works here because the figure sought
        // is one of those compared.
        for (size_t i = 0; i < t.FillUps.size(); ++i) {
            if (!t.FillUps[i].AfterMissed && t.FillUps[i].MilesPerGallon == t.FillUps[best].MilesPerGallon) {
                best = i;
                break;
            }
        }
        s.BestMpg = point(t.FillUps[best], t.FillUps[best].MilesPerGallon);
        // The lower middle is taken for an even count: 4 fill-ups give position 1, 5 give position
        // 2. The median is thus a real fill-up with a record number and date, not a mean of two.
        const FillUp& median = t.FillUps[order[(order.size() - 1) / 2]];
        s.MedianMpg = point(median, median.MilesPerGallon);
    }

    for (const FillUp& f : t.FillUps) {
        if (!f.HasPrice()) {
            continue;
        }
        // The first fill-up with a price sets both extremes, so HasPrices may only be set after
        // both tests. Strict comparisons leave the earliest fill-up in place when prices are
        // equal.
        if (!s.HasPrices || f.PricePerLitre < s.LowestPrice.Value) {
            s.LowestPrice = point(f, f.PricePerLitre);
        }
        if (!s.HasPrices || f.PricePerLitre > s.HighestPrice.Value) {
            s.HighestPrice = point(f, f.PricePerLitre);
        }
        s.HasPrices = true;
    }
    // These derive from Figures, and so from the economy sums: fill-ups after a missed one do not
    // count in them.
    s.CostPerMile = Round48(t.Figures.CostPer100Miles / 100);
    s.CostPerKm = Round48(t.Figures.CostPer100Km / 100);
    s.LitresPer100Km = t.LitresPer100Km;
    return s;
}

namespace {

std::string FigureText(double value, int decimals) {
    return PlainFixed(8, decimals, value, ".");
}

std::string PointText(const StatPoint& p, int decimals) {
    return FigureText(p.Value, decimals) + "  record " + std::to_string(p.RecordNo) + ", " +
           DateText(p.Date, 0);
}

std::string MonthText(const MonthTotals& m) {
    // Months run from 1 to 12 and index the abbreviations directly.
    return std::string(MonthAbbrevs[m.Month]) + " " + std::to_string(m.Year);
}

std::string Line(const std::string& label, const std::string& value) {
    // The width leaves one space after "Highest price/litre:", which has 20 characters.
    return PadRight(label, 21) + value + "\n";
}

} // namespace

// Writes the statistics and then the month table as plain text. The statistics must come from the
// same Trends, and a range without fill-ups gives just the first two lines.
std::string StatsText(const Trends& t, const TrendsStats& s, const std::string& fromText,
                      const std::string& toText, const Units& units) {
    std::string out;
    out += Line("Range:", fromText + " to " + toText);
    out += Line("Fill-ups:", std::to_string(s.FillUps));
    if (s.FillUps == 0) {
        return out;
    }
    // Best and worst are the same fill-ups in every unit; only the figure and its name change.
    const bool ukMpg = units.economy == EconomyUnit::UkMpg;
    const std::string economy = ukMpg ? "mpg:" : EconomyShort(units.economy) + ":";
    // The point is taken by value, so the conversion leaves the statistics unchanged. It starts
    // from mpg even for litres per 100 km, since a StatPoint carries a single value.
    auto inUnit = [&units](StatPoint p) {
        p.Value = EconomyFromUkMpg(p.Value, units.economy);
        return p;
    };
    auto perUnit = [&units](StatPoint p) {
        p.Value = PricePerUnit(p.Value, units.fuel);
        return p;
    };
    const std::string per = units.fuel == FuelUnit::Litres ? "litre:" : "gal:";
    const std::string noEconomy = "none (each fill-up follows a missed one)";
    out += Line("Best " + economy, s.HasEconomy ? PointText(inUnit(s.BestMpg), 2) : noEconomy);
    out += Line("Worst " + economy, s.HasEconomy ? PointText(inUnit(s.WorstMpg), 2) : noEconomy);
    out += Line("Median " + economy, s.HasEconomy ? PointText(inUnit(s.MedianMpg), 2) : noEconomy);
    out +=
        Line("Lowest price/" + per, s.HasPrices ? PointText(perUnit(s.LowestPrice), 3) : "none (no costs)");
    out +=
        Line("Highest price/" + per, s.HasPrices ? PointText(perUnit(s.HighestPrice), 3) : "none (no costs)");
    out += Line("Cost per mile:", FigureText(s.CostPerMile, 3));
    out += Line("Cost per km:", FigureText(s.CostPerKm, 3));
    out += Line("Litres per 100 km:", FigureText(s.LitresPer100Km, 2));
    out += "\n";
    // The month table in the driver's units: the fuel in its unit, the economy in its unit and litres
    // per 100 km beside it unless that is the unit chosen.
    const std::string fuelHead = units.fuel == FuelUnit::Litres ? "Litres" : FuelUnitShort(units.fuel);
    const std::string economyHead = ukMpg ? "MPG" : EconomyShort(units.economy);
    const bool litresColumn = units.economy != EconomyUnit::LitresPer100Km;
    // The economy column grows with its heading; the heading and the rows pass the same width to
    // "%*s" and so stay aligned.
    const int economyWidth = std::max(6, static_cast<int>(economyHead.size()));
    char line[200];
    std::snprintf(line, sizeof line, "%-8s  %8s  %10s  %9s  %9s  %*s", "Month", "Fill-ups", "Miles",
                  fuelHead.c_str(), "Cost", economyWidth, economyHead.c_str());
    out += line;
    out += litresColumn ? "  L/100km\n" : "\n";
    for (const MonthTotals& m : t.Months) {
        std::snprintf(line, sizeof line, "%-8s  %8d  %10s  %9s  %9s  %*s", MonthText(m).c_str(), m.FillUps,
                      FigureText(m.Miles, 2).c_str(), FigureText(FromLitres(m.Litres, units.fuel), 2).c_str(),
                      FigureText(m.Cost, 2).c_str(), economyWidth,
                      FigureText(EconomyIn(m.MilesPerGallon, m.LitresPer100Km, units.economy), 2).c_str());
        out += line;
        if (litresColumn) {
            // Two spaces and seven characters match the width of the "  L/100km" heading.
            std::snprintf(line, sizeof line, "  %7s", FigureText(m.LitresPer100Km, 2).c_str());
            out += line;
        }
        out += "\n";
    }
    return out;
}

// Thins a scatter to the first point in each grid cell and returns the positions kept, in
// ascending order. Both lists must be equally long and the cell sizes above zero.
std::vector<int> OnePointPerCell(const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                                 double cellWidth, double y0, double cellHeight) {
    std::vector<int> kept;
    std::unordered_set<long long> taken;
    taken.reserve(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        // Rounding down, unlike a plain cast, keeps cells left of the origin apart: -0.5 falls in
        // column -1, not in column 0.
        const long long column = static_cast<long long>(std::floor((xs[i] - x0) / cellWidth));
        const long long row = static_cast<long long>(std::floor((ys[i] - y0) / cellHeight));
        // Column and row are packed into one key: column 2, row 3 gives 2000009. Keys are distinct
        // as long as the rows span fewer than 1000003 cells.
        if (taken.insert(column * 1000003LL + row).second) {
            kept.push_back(static_cast<int>(i));
        }
    }
    return kept;
}

// Thins a line to at most four points per column: first, lowest, highest and last, so that peaks
// survive and the joins between columns stay in place. The xs must be in order, as a column is
// taken as a run of neighbouring points.
std::vector<int> LineThroughColumns(const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                                    double cellWidth) {
    std::vector<int> kept;
    size_t i = 0;
    while (i < xs.size()) {
        const double column = std::floor((xs[i] - x0) / cellWidth);
        size_t first = i;
        size_t low = i;
        size_t high = i;
        size_t last = i;
        // Stepping past the first point here guarantees that the outer loop advances, even when a
        // column holds one point.
        for (++i; i < xs.size() && std::floor((xs[i] - x0) / cellWidth) == column; ++i) {
            low = ys[i] < ys[low] ? i : low;
            high = ys[i] > ys[high] ? i : high;
            last = i;
        }
        size_t picks[4] = {first, low, high, last};
        // Sorting restores the drawing order and puts repeated positions side by side. Heights 3,
        // 3, 3 pick 0, 0, 0 and 2, of which 0 and 2 are kept.
        std::sort(std::begin(picks), std::end(picks));
        for (size_t k = 0; k < 4; ++k) {
            if (k == 0 || picks[k] != picks[k - 1]) {
                kept.push_back(static_cast<int>(picks[k]));
            }
        }
    }
    return kept;
}

// Returns the position of the nearest point, or -1 when none is within the radius. Squared
// distances are compared, which needs no square root.
int NearestWithin(const std::vector<PixelPoint>& points, double x, double y, double radius) {
    int best = -1;
    double bestSquare = radius * radius;
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - x;
        const double dy = points[i].y - y;
        const double square = dx * dx + dy * dy;
        // A point exactly on the radius still counts if nothing was found before: radius 5 and an
        // offset of 3 and 4 give 25 on both sides. Between equally near points the first one wins.
        if (square < bestSquare || (best < 0 && square == bestSquare)) {
            bestSquare = square;
            best = static_cast<int>(i);
        }
    }
    return best;
}

namespace {

// The economy comes from the sums without the fill-ups after a missed one, as the averages take it.
VehicleTotals TotalsOf(std::string name, int fillUps, double miles, double litres, double cost,
                       double economyMiles, double economyLitres) {
    VehicleTotals v{std::move(name), fillUps, miles, litres, cost};
    v.MilesPerGallon = ComputeAverageResults(economyMiles, economyLitres, cost, 0).MilesPerGallon;
    // Cost per mile uses all the miles, unlike the economy, and is zero when there are none.
    v.CostPerMile = miles > 0 ? cost / miles : 0;
    // Without economy litres whatever was computed above is replaced by zero.
    if (IsNearZero(economyLitres)) {
        v.MilesPerGallon = 0;
    }
    return v;
}

int MonthIndex(int year, int month) {
    // Numbers months without gaps so that they can be compared and subtracted: March 2024 is
    // 24290. Dividing by 12 gives back the year, and the remainder plus one the month.
    return year * 12 + (month - 1);
}

// Characters, not bytes, so that names with accents line up.
size_t Utf8Length(std::string_view text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "é", two bytes long,
    // counts as one.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, size_t width, bool left) {
    // Text longer than the width gets no padding and is not cut; without the minimum the unsigned
    // subtraction would wrap.
    const std::string room(width - std::min(width, Utf8Length(text)), ' ');
    return left ? room + text : text + room;
}

} // namespace

// Combines the vehicles into one comparison. Names and vehicles are matched by position, so there
// must be a name for each vehicle.
Household HouseholdOf(TrendsRange range, std::vector<std::string> names, std::vector<Trends> vehicles,
                      std::vector<std::string> currencies) {
    Household h;
    h.Range = range;
    h.Names = std::move(names);
    h.Vehicles = std::move(vehicles);
    h.Currencies = std::move(currencies);
    // Vehicles without a currency entry are taken to be in pounds, and surplus entries are
    // dropped.
    h.Currencies.resize(h.Vehicles.size(), "\u00a3");
    // The sums of a set of vehicles: the whole household, and each currency's.
    struct Sums {
        int fillUps = 0;
        double miles = 0;
        double litres = 0;
        double cost = 0;
        double economyMiles = 0;
        double economyLitres = 0;
        void Add(const Trends& t) {
            fillUps += static_cast<int>(t.FillUps.size());
            miles += t.Miles;
            litres += t.Litres;
            cost += t.Cost;
            economyMiles += t.EconomyMiles;
            economyLitres += t.EconomyLitres;
        }
        VehicleTotals Of(const std::string& name) const {
            return TotalsOf(name, fillUps, miles, litres, cost, economyMiles, economyLitres);
        }
    };
    Sums all;
    std::vector<Sums> byCurrency;
    int first = -1;
    int last = -1;
    // Which of CurrencyNames each vehicle's money is in; -1 for a vehicle with nothing to count.
    std::vector<int> currencyOf(h.Vehicles.size(), -1);
    for (size_t i = 0; i < h.Vehicles.size(); ++i) {
        const Trends& t = h.Vehicles[i];
        const int n = static_cast<int>(t.FillUps.size());
        h.Totals.push_back(
            TotalsOf(h.Names[i], n, t.Miles, t.Litres, t.Cost, t.EconomyMiles, t.EconomyLitres));
        all.Add(t);
        // A vehicle with no fill-ups or an empty currency keeps -1: it is part of the household's
        // sums but of no currency's.
        if (n > 0 && !h.Currencies[i].empty()) {
            const auto at = std::find(h.CurrencyNames.begin(), h.CurrencyNames.end(), h.Currencies[i]);
            // For a currency not seen yet this is the size of the list, which is exactly the place
            // it gets below. CurrencyNames and byCurrency grow together, so one index serves both.
            currencyOf[i] = static_cast<int>(at - h.CurrencyNames.begin());
            if (at == h.CurrencyNames.end()) {
                h.CurrencyNames.push_back(h.Currencies[i]);
                byCurrency.emplace_back();
            }
            byCurrency[static_cast<size_t>(currencyOf[i])].Add(t);
        }
        if (!t.Months.empty()) {
            const int a = MonthIndex(t.Months.front().Year, t.Months.front().Month);
            const int b = MonthIndex(t.Months.back().Year, t.Months.back().Month);
            // A negative value means no month so far; it needs its own test here, while the
            // maximum below works from -1 unaided.
            first = first < 0 ? a : std::min(first, a);
            last = std::max(last, b);
        }
    }
    h.All = all.Of("Household");
    for (size_t c = 0; c < h.CurrencyNames.size(); ++c) {
        h.ByCurrency.push_back(byCurrency[c].Of("Household " + h.CurrencyNames[c]));
    }
    // A sum over several currencies means nothing, so the money is cleared and ByCurrency holds it
    // instead. Distance, fuel and economy remain valid for the whole household.
    if (h.MixedCurrencies()) {
        h.All.Cost = 0;
        h.All.CostPerMile = 0;
    }
    if (first >= 0) {
        // One row for every calendar month from the earliest to the latest of all vehicles,
        // including those nobody filled up in. Having no gaps lets the loop below find a row by
        // subtracting the first month's number.
        for (int m = first; m <= last; ++m) {
            h.Months.push_back({m / 12, m % 12 + 1, std::vector<double>(h.Vehicles.size(), 0.0), 0,
                                std::vector<double>(h.CurrencyNames.size(), 0.0)});
        }
        for (size_t i = 0; i < h.Vehicles.size(); ++i) {
            for (const MonthTotals& mt : h.Vehicles[i].Months) {
                HouseholdMonth& hm = h.Months[static_cast<size_t>(MonthIndex(mt.Year, mt.Month) - first)];
                hm.Cost[i] += mt.Cost;
                if (currencyOf[i] >= 0) {
                    hm.Totals[static_cast<size_t>(currencyOf[i])] += mt.Cost;
                }
                // With mixed currencies Total stays zero and only the sums per currency are
                // filled.
                if (!h.MixedCurrencies()) {
                    hm.Total += mt.Cost;
                }
            }
        }
    }
    return h;
}

std::string HouseholdText(const Household& h) {
    auto figure = [](double value, int decimals, int width) {
        return PaddedFixed(width, decimals, value, ".");
    };
    // The length of "Household", the shortest width that fits the fixed labels.
    size_t nameWidth = 9;
    for (const std::string& name : h.Names) {
        nameWidth = std::max(nameWidth, Utf8Length(name));
    }
    // Captures the width by reference, so the widening for the currency rows below still takes
    // effect.
    auto padName = [&](const std::string& name) { return Padded(name, nameWidth, false); };
    // Start 0 and end 0xFFFF mark a range open at that side and are put in words instead of dates.
    const std::string from = h.Range.Start == 0 ? "the first fill-up" : DateText(h.Range.Start, 0);
    const std::string to = h.Range.End == 0xFFFF ? "the last" : DateText(h.Range.End, 0);
    std::string text = "Vehicles from " + from + " to " + to + "\n\n";
    // Money of different currencies is never added: each row then names its currency, and the household
    // has a row for each.
    const bool mixed = h.MixedCurrencies();
    for (const VehicleTotals& v : h.ByCurrency) {
        nameWidth = std::max(nameWidth, Utf8Length(v.Name));
    }
    text += padName("Vehicle") + "  Fill-ups        Miles       Litres         Cost      mpg  Cost/mile" +
            (mixed ? "  Currency\n" : "\n");
    auto row = [&](const VehicleTotals& v, const std::string& currency) {
        return padName(v.Name) + "  " + PadLeft(std::to_string(v.FillUps), 8) + " " + figure(v.Miles, 2, 12) +
               " " + figure(v.Litres, 2, 12) + " " + figure(v.Cost, 2, 12) + " " +
               figure(v.MilesPerGallon, 2, 8) + " " + figure(v.CostPerMile, 3, 10) +
               (mixed ? "  " + currency : std::string()) + "\n";
    };
    for (size_t i = 0; i < h.Totals.size(); ++i) {
        text += row(h.Totals[i], h.Currencies.size() > i ? h.Currencies[i] : std::string());
    }
    if (mixed) {
        for (size_t c = 0; c < h.ByCurrency.size(); ++c) {
            text += row(h.ByCurrency[c], h.CurrencyNames[c]);
        }
    } else {
        text += row(h.All, std::string());
    }
    if (!h.Months.empty()) {
        // "Month" is padded to eight characters, the length of "2024-03 " in the rows below.
        text += "\nCost per month\n" + std::string("Month   ");
        for (const std::string& name : h.Names) {
            text += "  " + Padded(name, 12, true);
        }
        if (mixed) {
            for (const std::string& currency : h.CurrencyNames) {
                text += "  " + Padded("Household " + currency, 12, true);
            }
            text += "\n";
        } else {
            // Five spaces and "Household" fill the 14 characters of a figure column, two spaces
            // and twelve digits' room.
            text += "     Household\n";
        }
        for (const HouseholdMonth& m : h.Months) {
            char month[16];
            std::snprintf(month, sizeof month, "%04d-%02d ", m.Year, m.Month);
            text += month;
            for (double c : m.Cost) {
                text += "  " + figure(c, 2, 12);
            }
            // Follows the same test as the heading, so each row has as many columns: one per
            // currency, or a single household total.
            if (mixed) {
                for (double c : m.Totals) {
                    text += "  " + figure(c, 2, 12);
                }
                text += "\n";
            } else {
                text += "  " + figure(m.Total, 2, 12) + "\n";
            }
        }
    }
    return text;
}
