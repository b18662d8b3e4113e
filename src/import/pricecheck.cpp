#include "import/pricecheck.h"

#include "import/amounts.h"
#include "import/messages.h"

#include "store/oddprocs.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// What a litre of fuel can cost in a currency, wide enough for any fuel, year and country that uses it.
struct PriceBand {
    std::string_view currency; // as the plan names it
    double low, high;
};

// By currency code (CurrencyCode): a sign and its code share a band.
constexpr PriceBand Bands[] = {
    {"GBP", 0.2, 5}, {"EUR", 0.2, 5},  {"USD", 0.1, 5}, {"CAD", 0.2, 6},  {"AUD", 0.2, 6},    {"NZD", 0.2, 6},
    {"CHF", 0.3, 6}, {"BRL", 0.5, 20}, {"PLN", 1, 25},  {"CZK", 10, 120}, {"HUF", 100, 2000}, {"SEK", 4, 50},
    {"NOK", 4, 50},  {"DKK", 3, 40},   {"$", 0.1, 60}, // the dollars of several countries, and the peso
};

// A figure of the rows that `of` gives, where it is positive.
template <class Of> std::vector<double> Figures(const BigTable<RawRow>& raw, Of of) {
    std::vector<double> out;
    for (const RawRow& r : raw) {
        if (!r.bad && r.price > 0 && r.volume > 0) {
            out.push_back(of(r));
        }
    }
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    const auto mid = v.begin() + static_cast<long>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// How much the figures spread: their standard deviation over their mean.
double Spread(const std::vector<double>& v) {
    double sum = 0, squares = 0;
    for (double x : v) {
        sum += x;
        squares += x * x;
    }
    const double n = static_cast<double>(v.size()), mean = sum / n;
    return mean > 0 ? std::sqrt(std::max(0.0, squares / n - mean * mean)) / mean : 0;
}

bool Near(double a, double b) {
    return std::fabs(a - b) <= 0.02 * std::max(a, b) + 0.02;
}

// Whether most of the rows that have both agree.
template <class Agree> bool MostAgree(const BigTable<RawRow>& raw, Agree agree, bool (*has)(const RawRow&)) {
    int both = 0, agreeing = 0;
    for (const RawRow& r : raw) {
        if (!r.bad && r.price > 0 && r.volume > 0 && has(r)) {
            ++both;
            agreeing += agree(r) ? 1 : 0;
        }
    }
    return both > 0 && agreeing * 5 >= both * 4;
}

const PriceBand* BandOf(const std::string& currency) {
    for (const PriceBand& b : Bands) {
        if (b.currency == CurrencyCode(currency)) {
            return &b;
        }
    }
    return nullptr;
}

} // namespace

void WarnPriceBeyondBand(ImportPlan& plan) {
    const PriceBand* band = BandOf(plan.currency);
    std::vector<double> prices;
    for (size_t i = 0; band != nullptr && i < plan.rows.size(); ++i) {
        if (plan.rows.FuelCost(i) > 0) {
            prices.push_back(plan.rows.FuelCost(i) / plan.rows.FuelLitres(i));
        }
    }
    if (prices.empty() || plan.Refused()) {
        return;
    }
    const double median = Median(prices);
    if (median >= band->low && median <= band->high) {
        return;
    }
    const auto [low, high] = std::minmax_element(prices.begin(), prices.end());
    plan.warnings.push_back("a litre costs " + NumberText(*low) + " to " + NumberText(*high) +
                            " as the costs are read, while fuel costs " + NumberText(band->low) + " to " +
                            NumberText(band->high) + " a litre in " + Shown(plan.currency) +
                            ": look at what the cost and price columns hold");
}

bool CheckPriceColumn(const BigTable<RawRow>& raw, const ColumnMap& map, const ImportOptions& options,
                      ImportPlan& plan) {
    if (!map.checkPrice || !map.Has(Field::Price) || options.price != PriceMeaning::Unknown) {
        return true;
    }
    auto litresOf = [&](const RawRow& r) { return r.volume * LitresPer(r.volumeUnit, options.gallons); };
    auto perPriceUnit = [&](const RawRow& r) {
        const Unit unit = map.priceUnit == Unit::None ? r.volumeUnit : map.priceUnit;
        return litresOf(r) / LitresPer(unit, options.gallons);
    };
    // A total beside the price that the price times the fuel gives: the price is a price.
    if (map.Has(Field::Cost) &&
        MostAgree(
            raw, [&](const RawRow& r) { return Near(r.price * perPriceUnit(r), r.cost); },
            [](const RawRow& r) { return r.cost > 0; })) {
        return true;
    }
    const std::vector<double> asPrice = Figures(raw, [&](const RawRow& r) {
        return r.price /
               LitresPer(map.priceUnit == Unit::None ? r.volumeUnit : map.priceUnit, options.gallons);
    });
    if (asPrice.empty()) {
        return true;
    }
    const std::vector<double> asTotal = Figures(raw, [&](const RawRow& r) { return r.price / litresOf(r); });
    std::string why;
    // Prices per unit beside it (pence or the currency) that times the fuel give the price column.
    if (MostAgree(
            raw,
            [&](const RawRow& r) {
                return Near(r.price, r.perUnit * perPriceUnit(r)) ||
                       Near(r.price, r.perUnit * perPriceUnit(r) / 100);
            },
            [](const RawRow& r) { return r.perUnit > 0; })) {
        why = "the column beside it of prices per unit times the fuel gives its figures";
    }
    const PriceBand* band = BandOf(plan.currency);
    const double median = Median(asPrice);
    if (why.empty() && band != nullptr && (median < band->low || median > band->high)) {
        why = "fuel does not cost that in " + Shown(plan.currency);
    }
    // A price moves little from one fill-up to the next; the amount paid moves with the fuel bought.
    if (why.empty() && asPrice.size() >= 4 && Spread(asPrice) > 0.2 &&
        Spread(asTotal) * 3 < Spread(asPrice)) {
        why = "its figures follow the fuel bought, as the amounts paid do";
    }
    if (why.empty()) {
        return true;
    }
    const auto [lowPrice, highPrice] = std::minmax_element(asPrice.begin(), asPrice.end());
    const auto [lowTotal, highTotal] = std::minmax_element(asTotal.begin(), asTotal.end());
    plan.fileError = "the column " + Quoted(plan.priceColumn) + " may hold the amount paid, not a price (" +
                     why + "): read as a price, a litre costs " + NumberText(*lowPrice) + " to " +
                     NumberText(*highPrice) + "; read as the amount paid, " + NumberText(*lowTotal) + " to " +
                     NumberText(*highTotal);
    plan.question = ImportQuestion::Price;
    return false;
}
