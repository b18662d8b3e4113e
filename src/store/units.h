#pragma once

#include "store/figures.h"

#include <cstdint>
#include <string>
#include <string_view>

class HeaderRecord;

// The driver's units and money: how fuel is typed, how the economy is shown and the currency symbol.
// The file keeps what it always kept (litres, miles or kilometres, the money as typed); these choose
// only how the windows and the command line read and show it. All zero means Milebook's own units:
// litres, miles per UK gallon and pounds. They live in bytes of record 0 that the layout leaves
// unused and that every writer keeps, so they travel with the log, its copies and its lock.

enum class FuelUnit : uint16_t { Litres = 0, UsGallons = 1, UkGallons = 2 };
enum class EconomyUnit : uint16_t { UkMpg = 0, UsMpg = 1, LitresPer100Km = 2, KmPerLitre = 3 };
inline constexpr int FuelUnitCount = 3;
inline constexpr int EconomyUnitCount = 4;

// l/100 km = this / miles per UK gallon.
inline constexpr double MpgLitresPer100KmProduct = 100.0 * LitresPerGallon / KmPerMile;

// The currency as stored: at most three Windows-1252 characters; none stored means the pound.
inline constexpr const char* PoundSign = "\xA3";

struct Units {
    FuelUnit fuel = FuelUnit::Litres;
    EconomyUnit economy = EconomyUnit::UkMpg;
    std::string currency = PoundSign; // Windows-1252, never empty
    bool operator==(const Units&) const = default;
};

// What record 0 holds; an index beyond the known ones (a damaged or newer file) reads as the default.
Units UnitsOf(const HeaderRecord& header);
// Stores the three choices; the pound is stored as no currency, so a log back on Milebook's own units holds
// the bytes of a log that never had other units.
void SetUnits(HeaderRecord& header, const Units& units);

// Litres in one of the unit.
double LitresPer(FuelUnit unit);
// A typed amount of fuel in litres, and litres in the unit; both rounded to a Real48.
double ToLitres(double amount, FuelUnit unit);
double FromLitres(double litres, FuelUnit unit);
// A price per litre as a price per unit of fuel, and back.
double PricePerUnit(double pricePerLitre, FuelUnit unit);

// The economy in the chosen unit, from the figures worked out the usual way (so miles per UK
// gallon is exactly its figure). 0 when there is nothing to divide.
double EconomyOf(const ResultsSet& results, EconomyUnit unit);
// A figure in miles per UK gallon in the chosen unit, rounded to a Real48; 0 stays 0.
double EconomyFromUkMpg(double mpg, EconomyUnit unit);
// Lower is better for consumption (l/100 km), higher for the others.
bool ConsumptionUnit(EconomyUnit unit);

// Names, in Windows-1252 where they can hold a currency.
std::string FuelUnitName(FuelUnit unit);          // "Litres", "US Gallons", "UK Gallons"
std::string FuelUnitSingular(FuelUnit unit);      // "Litre", "Gallon", "Gallon"
std::string FuelUnitShort(FuelUnit unit);         // "Litres", "US Gal", "UK Gal" (six characters at most)
std::string TankCaption(FuelUnit unit);           // " Tank Size - Ltrs", " Tank - US Gals", " Tank - UK Gals"
std::string EconomyLabel(EconomyUnit unit);       // the panel's caption: "Miles / Gallon", ...
std::string EconomyShort(EconomyUnit unit);       // in messages and limit captions: "MPG", "US MPG", ...
std::string EconomyReportLabel(EconomyUnit unit); // 19 characters: "Miles Per Gallon:  ", ...
// The word for the money in report captions: "Pounds" for the pound, else the symbol.
std::string CurrencyWord(const Units& units);
// The command line's and the JSON's names: "litres", "us-gallons", "uk-gallons"; "uk-mpg", "us-mpg",
// "l/100km", "km/l". False for an unknown name.
std::string FuelUnitKey(FuelUnit unit);
std::string EconomyKey(EconomyUnit unit);
bool FuelUnitFromKey(std::string_view key, FuelUnit& unit);
bool EconomyFromKey(std::string_view key, EconomyUnit& unit);

// A typed currency (Windows-1252): one to three characters, no digit, blank, point, comma or control
// character. Empty is refused here; the windows read an empty box as the pound.
bool CurrencyTypeable(std::string_view symbol);

// The warning limits, in the units they are kept in: the economy's in the economy unit, the price's per
// unit of fuel in the currency as typed.
struct Limits {
    double mpgHigh = 40.0;
    double mpgLow = 20.0;
    double costHigh = 2.0;
    double costLow = 1.0;
    bool operator==(const Limits&) const = default;
};
Limits LimitsOf(const HeaderRecord& header);
void SetLimits(HeaderRecord& header, const Limits& limits);
// The limits a new log of these units starts with; with Milebook's own units the usual 40, 20, 2
// and 1.
Limits DefaultLimits(FuelUnit fuel, EconomyUnit economy);
// The limits after a change of units: a pair still at the old unit's defaults takes the new unit's,
// any other pair is the same economy or price in the new unit (l/100 km turns high and low round), at
// the two decimals a box shows, the plainest such figure that is the old limit at its two decimals (so
// a change of units and back gives the limits as they were), kept within 0 to 999.99.
Limits ConvertLimits(const Limits& limits, const Units& from, const Units& to);

// Whether the averages total the distance in kilometres: when the driver asks for it, and always for a
// log kept in kilometres (its calculator's distance is kilometres by default).
bool TotalsShownInKm(const HeaderRecord& header);
