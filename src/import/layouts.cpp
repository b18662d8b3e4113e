#include "import/layouts.h"

#include "import/csvread.h"
#include "store/figures.h"

#include <map>

namespace {

using F = Field;
using U = Unit;

// Each entry is what the app's published export holds. The facts behind each (and the choices made where
// the published layouts leave a point open) are listed in the README's import section.
const std::vector<Layout> Table = {
    {"Milebook",
     "",
     {{"Date", F::Date, U::None, true},
      {"Miles", F::Distance, U::Miles, true},
      {"Litres", F::Fuel, U::Litres, true},
      {"Fcost", F::Cost, U::None, true},
      {"MPG", F::Economy, U::None, true}},
     DateOrder::Dmy},
    {"Fuelly",
     "",
     {{"car_name", F::Vehicle, U::None, true},
      {"fuelup_date", F::Date, U::None, true},
      {"odometer", F::Odometer},
      {"miles", F::Distance, U::Miles},
      {"km", F::Distance, U::Km},
      // Fuelly is a US service: its "gallons" are US gallons.
      {"gallons", F::Fuel, U::UsGallons},
      {"litres|liters", F::Fuel, U::Litres},
      {"price", F::Price, U::None, true},
      {"notes", F::Note},
      {"partial_fuelup", F::Partial, U::None, true},
      {"missed_fuelup", F::Missed, U::None, true},
      {"mpg|l/100km|km/l|mpg (uk)|mpg (us)", F::Economy}},
     DateOrder::Mdy},
    {"Fuelio",
     "log",
     {{"Data", F::Date, U::None, true},
      {"Odo (km)", F::Odometer, U::Km},
      {"Odo (mi)|Odo (miles)", F::Odometer, U::Miles},
      {"Fuel (litres)|Fuel (liters)", F::Fuel, U::Litres},
      {"Fuel (gal)|Fuel (gallons)", F::Fuel, U::Gallons},
      {"Fuel (us gal)|Fuel (gallons us)", F::Fuel, U::UsGallons},
      {"Fuel (uk gal)|Fuel (gallons uk)", F::Fuel, U::UkGallons},
      {"Full", F::Full, U::None, true},
      {"Price (optional)", F::Cost, U::None, true},
      {"VolumePrice", F::Price, U::None, true},
      {"Notes (optional)", F::Note},
      {"Missed", F::Missed, U::None, true}},
     DateOrder::Unknown,
     "vehicle|ImportCSVDateFormat",
     "vehicle|Name"},
    {"LubeLogger",
     "",
     {{"Date", F::Date, U::None, true},
      {"Odometer", F::Odometer, U::None, true},
      {"FuelConsumed", F::Fuel, U::None, true},
      {"Cost", F::Cost, U::None, true},
      {"FuelEconomy", F::Economy, U::None, true},
      {"IsFillToFull", F::Full},
      {"MissedFuelUp", F::Missed},
      {"Notes", F::Note}},
     DateOrder::Unknown,
     "",
     "",
     // Its three unit settings: miles and US gallons with US mpg; miles and litres with UK mpg; km and
     // litres with l/100km.
     {{false, 1, U::Miles, U::UsGallons},
      {false, LitresPerGallon, U::Miles, U::Litres},
      {true, 1, U::Km, U::Litres}}},
    {"aCar",
     "fill-up records",
     {{"Vehicle", F::Vehicle, U::None, true},
      {"Date", F::Date, U::None, true},
      {"Odometer Reading", F::Odometer, U::None, true},
      {"Distance Unit", F::DistanceUnit, U::None, true},
      {"Volume", F::Fuel, U::None, true},
      {"Volume Unit", F::VolumeUnit, U::None, true},
      {"Price per Unit", F::Price},
      {"Total Cost", F::Cost},
      {"Partial Fill-Up?", F::Partial, U::None, true},
      {"Previously Missed Fill-Ups?", F::Missed, U::None, true},
      {"Notes", F::Note},
      {"Fuel Efficiency", F::Economy}},
     DateOrder::Unknown,
     "metadata|Date Format"},
    {"Drivvo",
     "refuelling",
     {{"Odometer (km)", F::Odometer, U::Km},
      {"Odometer (mi)", F::Odometer, U::Miles},
      {"Date", F::Date, U::None, true},
      {"Price / l|Price/l", F::Price, U::Litres},
      {"Price / gal|Price/gal", F::Price, U::Gallons},
      {"Total cost|Total price", F::Cost, U::None, true},
      {"Volume|Fuel amount", F::Fuel},
      {"Full tank|Full fillup", F::Full, U::None, true},
      {"Note|Notes", F::Note}},
     DateOrder::Unknown,
     "",
     "vehicle|Name"},
    {"Spritmonitor",
     "",
     {{"Date", F::Date, U::None, true},
      {"Odometer", F::Odometer, U::None, true},
      {"Trip", F::Distance, U::None, true},
      {"Quantity", F::Fuel, U::None, true},
      {"Total price", F::Cost, U::None, true},
      {"Type", F::FillType, U::None, true},
      {"Fuel", F::Ignore, U::None, true},
      {"Note", F::Note},
      {"Consumption", F::Economy, U::None, true}},
     DateOrder::Dmy,
     "",
     "",
     // Consumption in l/100km for a vehicle kept in km and litres, in miles per gallon otherwise.
     {{true, 1, U::Km, U::Litres}, {false, 1, U::Miles, U::Gallons}}},
};

struct Common {
    Field field;
    Unit unit;
};

// Header names as people write them, after NormalName.
const std::map<std::string, Common, std::less<>> CommonNames = {
    {"date", {F::Date, U::None}},
    {"distance", {F::Distance, U::Miles}},
    {"miles", {F::Distance, U::Miles}},
    {"trip", {F::Distance, U::Miles}},
    {"km", {F::Distance, U::Km}},
    {"kms", {F::Distance, U::Km}},
    {"kilometres", {F::Distance, U::Km}},
    {"kilometers", {F::Distance, U::Km}},
    {"odometer", {F::Odometer, U::Miles}},
    {"mileage", {F::Odometer, U::Miles}},
    {"odo", {F::Odometer, U::Miles}},
    {"litres", {F::Fuel, U::Litres}},
    {"liters", {F::Fuel, U::Litres}},
    {"litre", {F::Fuel, U::Litres}},
    {"liter", {F::Fuel, U::Litres}},
    {"fuel", {F::Fuel, U::Litres}},
    {"volume", {F::Fuel, U::Litres}},
    {"gallons", {F::Fuel, U::Gallons}},
    {"gallon", {F::Fuel, U::Gallons}},
    {"total cost", {F::Cost, U::None}},
    {"cost", {F::Cost, U::None}},
    {"amount", {F::Cost, U::None}},
    {"total", {F::Cost, U::None}},
    {"fcost", {F::Cost, U::None}},
    {"price per litre", {F::Price, U::Litres}},
    {"price per liter", {F::Price, U::Litres}},
    {"price per gallon", {F::Price, U::Gallons}},
    {"price", {F::Price, U::None}},
    {"unit price", {F::Price, U::None}},
    {"note", {F::Note, U::None}},
    {"notes", {F::Note, U::None}},
    {"comment", {F::Note, U::None}},
    {"comments", {F::Note, U::None}},
    {"mpg", {F::Economy, U::None}},
    {"vehicle", {F::Vehicle, U::None}},
};

// A unit written in brackets after a header name, or nothing.
std::optional<Unit> BracketUnit(const std::string& unit) {
    static const std::map<std::string, Unit, std::less<>> units = {
        {"km", U::Km},
        {"kms", U::Km},
        {"kilometres", U::Km},
        {"kilometers", U::Km},
        {"mi", U::Miles},
        {"miles", U::Miles},
        {"l", U::Litres},
        {"litres", U::Litres},
        {"liters", U::Litres},
        {"gal", U::Gallons},
        {"gallons", U::Gallons},
        {"us gal", U::UsGallons},
        {"us gallons", U::UsGallons},
        {"uk gal", U::UkGallons},
        {"uk gallons", U::UkGallons},
    };
    const auto it = units.find(unit);
    return it == units.end() ? std::nullopt : std::optional<Unit>(it->second);
}

bool IsVolume(Unit u) {
    return u == U::Litres || u == U::UkGallons || u == U::UsGallons || u == U::Gallons;
}

} // namespace

const std::vector<Layout>& KnownLayouts() {
    return Table;
}

bool NamesHeader(const char* names, std::string_view header) {
    const std::string folded = Folded(header);
    std::string_view all(names);
    while (true) {
        const size_t bar = all.find('|');
        if (Folded(all.substr(0, bar)) == folded) {
            return true;
        }
        if (bar == std::string_view::npos) {
            return false;
        }
        all.remove_prefix(bar + 1);
    }
}

std::optional<Unit> UnitOfWord(std::string_view word) {
    std::string w = Folded(word);
    for (char& c : w) {
        c = c == '_' || c == '-' ? ' ' : c;
    }
    static const std::map<std::string, Unit, std::less<>> words = {
        {"mile", U::Miles},
        {"miles", U::Miles},
        {"mi", U::Miles},
        {"kilometer", U::Km},
        {"kilometre", U::Km},
        {"kilometers", U::Km},
        {"kilometres", U::Km},
        {"km", U::Km},
        {"liter", U::Litres},
        {"litre", U::Litres},
        {"liters", U::Litres},
        {"litres", U::Litres},
        {"l", U::Litres},
        {"us gallon", U::UsGallons},
        {"us gallons", U::UsGallons},
        {"imperial gallon", U::UkGallons},
        {"uk gallon", U::UkGallons},
        {"imperial gallons", U::UkGallons},
        {"uk gallons", U::UkGallons},
    };
    const auto it = words.find(w);
    return it == words.end() ? std::nullopt : std::optional<Unit>(it->second);
}

double LitresPer(Unit unit, GallonKind gallons) {
    switch (unit) {
    case Unit::UkGallons:
        return LitresPerGallon;
    case Unit::UsGallons:
        return UsGallonLitres;
    case Unit::Gallons:
        return gallons == GallonKind::Us ? UsGallonLitres : LitresPerGallon;
    default:
        return 1;
    }
}

std::optional<GuessedField> CommonField(std::string_view header) {
    std::string bracket;
    const std::string name = NormalName(header, &bracket);
    const auto it = CommonNames.find(name);
    if (it == CommonNames.end()) {
        return std::nullopt;
    }
    GuessedField guess{it->second.field, it->second.unit};
    const bool amount = guess.field == F::Distance || guess.field == F::Odometer || guess.field == F::Fuel ||
                        guess.field == F::Cost || guess.field == F::Price;
    if (!bracket.empty() && amount) {
        // A figure's bracket must name a unit that fits it: "Price (optional)" says nothing about what
        // the price is per, so it is not taken by its name.
        const std::optional<Unit> unit = BracketUnit(bracket);
        if (!unit || guess.field == F::Cost) {
            return std::nullopt;
        }
        const bool distance = guess.field == F::Distance || guess.field == F::Odometer;
        if (distance != (*unit == U::Miles || *unit == U::Km)) {
            return std::nullopt;
        }
        guess.unit = *unit;
    }
    return guess;
}

std::optional<GuessedField> OptionField(std::string_view name) {
    static const std::map<std::string, GuessedField, std::less<>> fields = {
        {"date", {F::Date}},
        {"distance", {F::Distance, U::Miles}},
        {"miles", {F::Distance, U::Miles}},
        {"km", {F::Distance, U::Km}},
        {"odometer", {F::Odometer, U::Miles}},
        {"odometer km", {F::Odometer, U::Km}},
        {"litres", {F::Fuel, U::Litres}},
        {"liters", {F::Fuel, U::Litres}},
        {"gallons", {F::Fuel, U::Gallons}},
        {"cost", {F::Cost}},
        {"price", {F::Price}},
        {"note", {F::Note}},
        {"vehicle", {F::Vehicle}},
        {"partial", {F::Partial}},
        {"missed", {F::Missed}},
        {"ignore", {F::Ignore}},
    };
    const auto it = fields.find(NormalName(name));
    return it == fields.end() ? std::nullopt : std::optional<GuessedField>(it->second);
}

std::string OptionFieldName(Field field, Unit unit) {
    switch (field) {
    case F::Date:
        return "date";
    case F::Distance:
        return unit == U::Km ? "km" : "distance";
    case F::Odometer:
        return unit == U::Km ? "odometer-km" : "odometer";
    case F::Fuel:
        return IsVolume(unit) && unit != U::Litres ? "gallons" : "litres";
    case F::Cost:
        return "cost";
    case F::Price:
        return "price";
    case F::Note:
        return "note";
    case F::Vehicle:
        return "vehicle";
    case F::Partial:
        return "partial";
    case F::Missed:
        return "missed";
    default:
        return "ignore";
    }
}
