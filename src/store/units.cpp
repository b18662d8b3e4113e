/*
 * Converts volumes, fuel prices, economy figures and warning limits between units, and supplies
 * the labels and keys that go with each unit. UnitsOf and LimitsOf read the choices out of a
 * header record, and SetUnits and SetLimits write them back. Economy limits are converted by way
 * of UK miles per gallon, cost limits by the ratio of litres in the two fuel units. ConvertLimits
 * needs the old units as well as the new ones and only returns its result, so a caller reads the
 * old units before SetUnits overwrites them and stores the new limits itself.
 */
#include "store/units.h"

#include "store/real48.h"
#include "store/records.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double LargestLimit = 999.99; // the most a limit box of six characters holds

// A consumption of zero or less has no finite mpg and gives HUGE_VAL, which BoxLimit later cuts to
// the largest limit.
double UkMpgFrom(double value, EconomyUnit unit) {
    switch (unit) {
    case EconomyUnit::UkMpg:
        return value;
    case EconomyUnit::UsMpg:
        return value * LitresPerGallon / UsGallonLitres;
    case EconomyUnit::LitresPer100Km:
        return value > 0 ? MpgLitresPer100KmProduct / value : HUGE_VAL;
    case EconomyUnit::KmPerLitre:
        return value * LitresPerGallon / KmPerMile;
    }
    return value;
}

// The inverse of UkMpgFrom, with the same HUGE_VAL for an mpg of zero or less. Consumption is a
// reciprocal, so both directions divide the same product.
double UkMpgTo(double mpg, EconomyUnit unit) {
    switch (unit) {
    case EconomyUnit::UkMpg:
        return mpg;
    case EconomyUnit::UsMpg:
        return mpg * UsGallonLitres / LitresPerGallon;
    case EconomyUnit::LitresPer100Km:
        return mpg > 0 ? MpgLitresPer100KmProduct / mpg : HUGE_VAL;
    case EconomyUnit::KmPerLitre:
        return mpg * KmPerMile / LitresPerGallon;
    }
    return mpg;
}

// As a box shows it: two decimals, within what the box can hold.
double BoxLimit(double value) {
    // Written as a negation so that a NaN also becomes 0.
    if (!(value > 0)) {
        return 0;
    }
    return Round48(std::min(LargestLimit, std::round(value * 100) / 100));
}

// Both sides go through Round48 first, so a difference too small to survive that rounding does not
// make a default limit look changed.
bool SameLimit(double a, double b) {
    return Round48(a) == Round48(b);
}

// A limit in another unit: the plainest figure (whole, then one decimal, then two) that is the same
// limit at the old unit's two decimals. Rounding the exact figure alone let each change of units move
// the limits a little (50 US mpg, to l/100 km and back, came back as 50.05).
template <typename There, typename Back> double ConvertedLimit(double limit, There there, Back back) {
    // For 4.7 l/100 km into US mpg the exact figure is about 50.05. The first candidate, 50,
    // converts back to 4.70, the old limit, so 50 is returned.
    const double exact = there(limit);
    const double kept = BoxLimit(limit);
    for (const double scale : {1.0, 10.0, 100.0}) {
        const double candidate = BoxLimit(std::round(exact * scale) / scale);
        // A candidate of 0 is barred because it could pass by clipping: 999.99 UK mpg is about
        // 0.28 l/100 km, which rounds to 0, and 0 converts back to HUGE_VAL, cut to the same
        // 999.99.
        if (candidate > 0 && BoxLimit(back(candidate)) == kept) {
            return candidate;
        }
    }
    // Reached when no candidate leads back to the old limit, as for 50 US mpg, where 4.70 l/100 km
    // returns about 50.05. The exact figure is then rounded to two decimals.
    return BoxLimit(exact);
}

} // namespace

// A word outside the known units, or a currency that could not have been typed, leaves the default
// of Units in place, so the later table lookups get a valid index.
Units UnitsOf(const HeaderRecord& header) {
    Units units;
    if (header.FuelUnitWord() < FuelUnitCount) {
        units.fuel = static_cast<FuelUnit>(header.FuelUnitWord());
    }
    if (header.EconomyUnitWord() < EconomyUnitCount) {
        units.economy = static_cast<EconomyUnit>(header.EconomyUnitWord());
    }
    const std::string currency = header.Currency();
    if (CurrencyTypeable(currency)) {
        units.currency = currency;
    }
    return units;
}

void SetUnits(HeaderRecord& header, const Units& units) {
    header.SetFuelUnitWord(static_cast<uint16_t>(units.fuel));
    header.SetEconomyUnitWord(static_cast<uint16_t>(units.economy));
    // The whole field is cleared first, so no tail of an earlier symbol stays behind.
    header.SetCurrency(std::string(HeaderRecord::CurrencyCapacity, '\0'));
    // The pound is stored as an empty field. UnitsOf finds an empty text not typeable and so keeps
    // its default symbol.
    header.SetCurrency(units.currency == PoundSign ? std::string() : units.currency);
}

double LitresPer(FuelUnit unit) {
    switch (unit) {
    case FuelUnit::Litres:
        return 1.0;
    case FuelUnit::UsGallons:
        return UsGallonLitres;
    case FuelUnit::UkGallons:
        return LitresPerGallon;
    }
    return 1.0;
}

// Litres come back untouched, without even the Round48, so a stored amount is not altered by
// passing through here.
double ToLitres(double amount, FuelUnit unit) {
    return unit == FuelUnit::Litres ? amount : Round48(amount * LitresPer(unit));
}

double FromLitres(double litres, FuelUnit unit) {
    return unit == FuelUnit::Litres ? litres : Round48(litres / LitresPer(unit));
}

// A price is multiplied where FromLitres divides, since a larger unit costs more: 1.50 per litre
// is about 5.68 per US gallon.
double PricePerUnit(double pricePerLitre, FuelUnit unit) {
    return unit == FuelUnit::Litres ? pricePerLitre : Round48(pricePerLitre * LitresPer(unit));
}

// Reads figures already worked out in the results and derives only two: US mpg from miles per
// litre, and consumption from km per litre, so 12.5 km/l gives 8 l/100 km. Without a distance per
// litre the consumption is 0, not infinite.
double EconomyOf(const ResultsSet& r, EconomyUnit unit) {
    switch (unit) {
    case EconomyUnit::UkMpg:
        return r.MilesPerGallon;
    case EconomyUnit::UsMpg:
        return Round48(r.MilesPerLitre * UsGallonLitres);
    case EconomyUnit::LitresPer100Km:
        return r.KmPerLitre > 0 ? Round48(100.0 / r.KmPerLitre) : 0;
    case EconomyUnit::KmPerLitre:
        return r.KmPerLitre;
    }
    return r.MilesPerGallon;
}

// The test keeps UkMpgTo's HUGE_VAL out of the result: no economy gives 0 in every unit.
double EconomyFromUkMpg(double mpg, EconomyUnit unit) {
    return mpg > 0 ? Round48(UkMpgTo(mpg, unit)) : 0;
}

bool ConsumptionUnit(EconomyUnit unit) {
    return unit == EconomyUnit::LitresPer100Km;
}

// The enum value is the index here and in the tables below, and UnitsOf casts the header's stored
// word to the same enum. The order of names, enum and stored words must therefore stay the same.
std::string FuelUnitName(FuelUnit unit) {
    static const char* const names[] = {"Litres", "US Gallons", "UK Gallons"};
    return names[static_cast<int>(unit)];
}

// Both gallons share one word, so this text alone does not tell them apart.
std::string FuelUnitSingular(FuelUnit unit) {
    return unit == FuelUnit::Litres ? "Litre" : "Gallon";
}

std::string FuelUnitShort(FuelUnit unit) {
    static const char* const names[] = {"Litres", "US Gal", "UK Gal"};
    return names[static_cast<int>(unit)];
}

std::string TankCaption(FuelUnit unit) {
    // Which gallon, in the width of the described caption.
    static const char* const names[] = {" Tank Size - Ltrs", " Tank - US Gals", " Tank - UK Gals"};
    return names[static_cast<int>(unit)];
}

std::string EconomyLabel(EconomyUnit unit) {
    static const char* const names[] = {"Miles / Gallon", "Miles / US Gal", "Litres / 100 Km", "Km / Litre"};
    return names[static_cast<int>(unit)];
}

std::string EconomyShort(EconomyUnit unit) {
    static const char* const names[] = {"MPG", "US MPG", "L/100km", "Km/L"};
    return names[static_cast<int>(unit)];
}

// The labels are padded to 19 characters each, so the figures printed after them line up whatever
// the unit.
std::string EconomyReportLabel(EconomyUnit unit) {
    static const char* const names[] = {
        "Miles Per Gallon:  ", "Miles Per US Gal:  ", "Litres Per 100 Km: ", "Km Per Litre:      "};
    return names[static_cast<int>(unit)];
}

// Only the pound has a word of its own; another currency is named by its symbol.
std::string CurrencyWord(const Units& units) {
    return units.currency == PoundSign ? "Pounds" : units.currency;
}

std::string FuelUnitKey(FuelUnit unit) {
    static const char* const keys[] = {"litres", "us-gallons", "uk-gallons"};
    return keys[static_cast<int>(unit)];
}

std::string EconomyKey(EconomyUnit unit) {
    static const char* const keys[] = {"uk-mpg", "us-mpg", "l/100km", "km/l"};
    return keys[static_cast<int>(unit)];
}

// Compares with FuelUnitKey's own output, so each key written can be read back. The match is
// exact, case included, and `unit` is left alone when nothing matches.
bool FuelUnitFromKey(std::string_view key, FuelUnit& unit) {
    for (int i = 0; i < FuelUnitCount; ++i) {
        if (key == FuelUnitKey(static_cast<FuelUnit>(i))) {
            unit = static_cast<FuelUnit>(i);
            return true;
        }
    }
    return false;
}

bool EconomyFromKey(std::string_view key, EconomyUnit& unit) {
    for (int i = 0; i < EconomyUnitCount; ++i) {
        if (key == EconomyKey(static_cast<EconomyUnit>(i))) {
            unit = static_cast<EconomyUnit>(i);
            return true;
        }
    }
    return false;
}

// The length is counted in bytes, one to a character in Windows-1252. An empty symbol is refused.
bool CurrencyTypeable(std::string_view symbol) {
    if (symbol.empty() || symbol.size() > static_cast<size_t>(HeaderRecord::CurrencyCapacity)) {
        return false;
    }
    return std::all_of(symbol.begin(), symbol.end(), [](char c) {
        // Where char is signed, a byte such as 0x80, the euro sign, would be negative and fall
        // below 0x20; the cast keeps it out of the control range.
        const auto b = static_cast<unsigned char>(c);
        // Control characters, the bytes Windows-1252 leaves undefined, and what would read as part of a
        // number beside it.
        const bool control = b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
                             b == 0x9D || b == 0xA0;
        return !control && !(b >= '0' && b <= '9') && b != ' ' && b != '.' && b != ',' && b != '+' &&
               b != '-';
    });
}

Limits LimitsOf(const HeaderRecord& h) {
    // Filled by position, so the order has to follow the members of Limits: high before low,
    // economy before cost.
    return {h.MpgHigh(), h.MpgLow(), h.CostHigh(), h.CostLow()};
}

void SetLimits(HeaderRecord& h, const Limits& limits) {
    h.SetMpgHigh(limits.mpgHigh);
    h.SetMpgLow(limits.mpgLow);
    h.SetCostHigh(limits.costHigh);
    h.SetCostLow(limits.costLow);
}

// High and low are the larger and smaller figure, not the better and worse economy: for l/100 km
// the high limit, 12, is the poorest economy.
Limits DefaultLimits(FuelUnit fuel, EconomyUnit economy) {
    Limits limits;
    // Wide enough that an ordinary car never warns: about 4 to 12 l/100 km, 15 to 40 US mpg.
    switch (economy) {
    case EconomyUnit::UkMpg:
        limits.mpgHigh = 40.0;
        limits.mpgLow = 20.0;
        break;
    case EconomyUnit::UsMpg:
        limits.mpgHigh = 40.0;
        limits.mpgLow = 15.0;
        break;
    case EconomyUnit::LitresPer100Km:
        limits.mpgHigh = 12.0;
        limits.mpgLow = 4.0;
        break;
    case EconomyUnit::KmPerLitre:
        limits.mpgHigh = 25.0;
        limits.mpgLow = 8.0;
        break;
    }
    // The cost limits are prices for one fuel unit. The sets are round figures of their own, not
    // conversions: 2.00 per litre would be about 7.57 per US gallon, not 6.00.
    switch (fuel) {
    case FuelUnit::Litres:
        limits.costHigh = 2.0;
        limits.costLow = 1.0;
        break;
    case FuelUnit::UsGallons:
        limits.costHigh = 6.0;
        limits.costLow = 2.0;
        break;
    case FuelUnit::UkGallons:
        limits.costHigh = 9.0;
        limits.costLow = 4.5;
        break;
    }
    return limits;
}

// Economy and cost limits are handled apart, each only when its own unit changes. A change of
// currency alone alters nothing, as no exchange rate is involved.
Limits ConvertLimits(const Limits& limits, const Units& from, const Units& to) {
    const Limits oldDefaults = DefaultLimits(from.fuel, from.economy);
    const Limits newDefaults = DefaultLimits(to.fuel, to.economy);
    Limits out = limits;
    if (from.economy != to.economy) {
        // Both limits must still be the defaults for the new defaults to replace them. If either
        // was changed, both are converted.
        if (SameLimit(limits.mpgHigh, oldDefaults.mpgHigh) && SameLimit(limits.mpgLow, oldDefaults.mpgLow)) {
            out.mpgHigh = newDefaults.mpgHigh;
            out.mpgLow = newDefaults.mpgLow;
        } else {
            auto there = [&](double v) { return UkMpgTo(UkMpgFrom(v, from.economy), to.economy); };
            auto back = [&](double v) { return UkMpgTo(UkMpgFrom(v, to.economy), from.economy); };
            const double high = ConvertedLimit(limits.mpgHigh, there, back);
            const double low = ConvertedLimit(limits.mpgLow, there, back);
            // A consumption turns the order round: the best economy is the lowest figure.
            const bool turned = ConsumptionUnit(from.economy) != ConsumptionUnit(to.economy);
            // A high of 20 and a low of 10 km/l convert to about 5 and 10 l/100 km. Swapped, the
            // high limit is 10 and the low 5; unswapped, the range would be upside down.
            out.mpgHigh = turned ? low : high;
            out.mpgLow = turned ? high : low;
        }
    }
    if (from.fuel != to.fuel) {
        if (SameLimit(limits.costHigh, oldDefaults.costHigh) &&
            SameLimit(limits.costLow, oldDefaults.costLow)) {
            out.costHigh = newDefaults.costHigh;
            out.costLow = newDefaults.costLow;
        } else {
            // From litres to US gallons, 1.50 becomes about 5.678. The candidates 6 and 5.7 lead
            // back to 1.59 and 1.51, so 5.68, which leads back to 1.50, is taken.
            const double ratio = LitresPer(to.fuel) / LitresPer(from.fuel);
            auto there = [ratio](double v) { return v * ratio; };
            auto back = [ratio](double v) { return v / ratio; };
            out.costHigh = ConvertedLimit(limits.costHigh, there, back);
            out.costLow = ConvertedLimit(limits.costLow, there, back);
        }
    }
    return out;
}

bool TotalsShownInKm(const HeaderRecord& header) {
    // Either field is enough: a non-zero default distance unit shows the totals in km even when
    // the totals' own flag is 0.
    return header.TotalsInKm() != 0 || header.DefaultDistUnit() != 0;
}
