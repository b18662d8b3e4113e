/*
 * Turns the column headings of fuel-log exports into fields and units, using constant tables of
 * known app layouts, common heading names, option words and unit words. For a heading outside the
 * app layouts, CommonField normalises the name, looks it up and lets a unit in brackets override
 * the one the name implies; UnitOfWrongKind takes the same path to word a complaint when the
 * bracket does not fit the name. OptionField, OptionFieldName and ImportFieldChoices share one
 * table, so the words accepted, written back and offered stay in step. The lookups change nothing,
 * so their calls need no order.
 */
#include "import/layouts.h"

#include "import/csvread.h"
#include "store/figures.h"

#include <algorithm>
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
      {"Fuel (us gallons)|Fuel (us gal)|Fuel (gallons us)", F::Fuel, U::UsGallons},
      {"Fuel (uk gallons)|Fuel (uk gal)|Fuel (gallons uk)", F::Fuel, U::UkGallons},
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
     // Its unit settings: miles and gallons with mpg (US gallons with US mpg, or UK gallons with UK mpg:
     // the figures are the same, so the gallons are asked); miles and litres with UK mpg; km and litres
     // with l/100km.
     {{false, 1, U::Miles, U::Gallons},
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
     "metadata|Date Format",
     "",
     {},
     // A row's volume unit "gal" is the gallon of its vehicle's settings.
     "vehicles|Name|Volume Unit"},
    // The phone app's export: every field quoted, the full-tank flag of the second and third fuel blocks
    // written `"Filled tank completely" 2`, newest first.
    {"Drivvo",
     "refuelling",
     {{"Odometer (km)", F::Odometer, U::Km},
      {"Odometer (mi)", F::Odometer, U::Miles},
      {"Date", F::Date, U::None, true},
      {"Price / l|Price/l", F::Price, U::Litres},
      {"Price / gal|Price/gal", F::Price, U::Gallons},
      {"Total cost|Total price", F::Cost, U::None, true},
      {"Volume|Fuel amount", F::Fuel},
      {"Filled tank completely|Full tank|Full fillup", F::Full, U::None, true},
      {"Fuel", F::FuelKind},
      {"Note|Notes", F::Note}},
     DateOrder::Unknown,
     "",
     "vehicle|Name"},
    // The web site's export: a vehicle column, and a price headed "Price / gal" whatever the fuel's unit,
    // so the fuel's unit is asked.
    {"Drivvo",
     "refueling",
     {{"Vehicle Name", F::Vehicle, U::None, true},
      {"Odometer (km)", F::Odometer, U::Km},
      {"Odometer (mi)", F::Odometer, U::Miles},
      {"Date", F::Date, U::None, true},
      {"Price / l|Price / gal", F::Price, U::None},
      {"Total cost", F::Cost, U::None, true},
      {"Volume", F::Fuel},
      {"Filled tank completely", F::Full, U::None, true},
      {"Fuel", F::FuelKind},
      {"Notes", F::Note}}},
    {"Spritmonitor",
     "",
     {{"Date", F::Date, U::None, true},
      {"Odometer", F::Odometer, U::None, true},
      {"Trip", F::Distance, U::None, true},
      {"Quantity", F::Fuel, U::None, true},
      {"Total price", F::Cost, U::None, true},
      {"Currency", F::Currency},
      {"Type", F::FillType, U::None, true},
      {"Fuel", F::Ignore, U::None, true},
      {"Note", F::Note},
      {"Consumption", F::Economy, U::None, true}},
     DateOrder::Dmy,
     "",
     "",
     // Consumption in l/100km for a vehicle kept in km and litres, in miles per gallon otherwise.
     {{true, 1, U::Km, U::Litres}, {false, 1, U::Miles, U::Gallons}},
     "",
     13},
    // The same export as German users get it: its header in German, its readings said to be in km.
    {"Spritmonitor",
     "",
     {{"Datum", F::Date, U::None, true},
      {"Km-Stand", F::Odometer, U::Km, true},
      {"Teil-Km", F::Distance, U::Km, true},
      {"Spritmenge", F::Fuel, U::None, true},
      {"Kosten", F::Cost, U::None, true},
      {"W\xC3\xA4hrung", F::Currency},
      {"Tankart", F::FillType, U::None, true},
      {"Kraftstoff", F::Ignore, U::None, true},
      {"Bemerkung", F::Note},
      {"Verbrauch", F::Economy}},
     DateOrder::Dmy,
     "",
     "",
     {{true, 1, U::Km, U::Litres}},
     "",
     13},
    // The phone app's export in Portuguese: "Sim" and "N\xC3\xA3o" for its marks. Its section's title is
    // not known, so any section with these key columns is taken.
    {"Drivvo",
     "*",
     {{"Od\xC3\xB4metro (km)", F::Odometer, U::Km},
      {"Od\xC3\xB4metro (mi)", F::Odometer, U::Miles},
      {"Data", F::Date, U::None, true},
      {"Combust\xC3\xADvel", F::FuelKind, U::None, true},
      {"Pre\xC3\xA7o / L|Pre\xC3\xA7o/L|Pre\xC3\xA7o / l", F::Price, U::Litres},
      {"Pre\xC3\xA7o / gal|Pre\xC3\xA7o/gal", F::Price, U::Gallons},
      {"Valor total|Custo total|Pre\xC3\xA7o total", F::Cost},
      {"Volume|Litros|Quantidade", F::Fuel},
      {"Completou o tanque", F::Full, U::None, true},
      {"Observa\xC3\xA7\xC3\xA3o|Observa\xC3\xA7\xC3\xB5"
       "es|Notas",
       F::Note}}},
};

// What a heading name in CommonNames stands for. The keys there must be written as NormalName
// returns them, since the lookup compares them exactly; a key with capitals or punctuation that
// NormalName removes would never be found. Should a key be entered twice, the map keeps one entry
// and drops the other without an error. Some keys are split into two literals because a hex escape
// takes in every hex digit after it: the "c" of "culo" would otherwise join the \xAD before it.
struct Common {
    Field field;
    // For a price this is the unit the price is per, not a currency: "price per litre" carries
    // Litres. For a total cost it is None, as a cost has no unit of distance or volume.
    // CommonField replaces it when the heading's bracket names a fitting unit.
    Unit unit;
};

// Header names as people write them, after NormalName. A name that says no unit ("Odometer", "Fuel")
// gives no unit: the unit is asked, never guessed.
const std::map<std::string, Common, std::less<>> CommonNames = {
    {"date", {F::Date, U::None}},
    {"distance", {F::Distance, U::None}},
    {"trip", {F::Distance, U::None}},
    {"miles", {F::Distance, U::Miles}},
    {"km", {F::Distance, U::Km}},
    {"kms", {F::Distance, U::Km}},
    {"kilometres", {F::Distance, U::Km}},
    {"kilometers", {F::Distance, U::Km}},
    {"odometer", {F::Odometer, U::None}},
    {"mileage", {F::Odometer, U::None}},
    {"odo", {F::Odometer, U::None}},
    {"litres", {F::Fuel, U::Litres}},
    {"liters", {F::Fuel, U::Litres}},
    {"litre", {F::Fuel, U::Litres}},
    {"liter", {F::Fuel, U::Litres}},
    {"fuel", {F::Fuel, U::None}},
    {"volume", {F::Fuel, U::None}},
    {"quantity", {F::Fuel, U::None}},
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
    {"vehicle name", {F::Vehicle, U::None}},
    {"car", {F::Vehicle, U::None}},
    {"car name", {F::Vehicle, U::None}},
    {"partial", {F::Partial, U::None}},
    {"partial fill up", {F::Partial, U::None}},
    {"partial fuelup", {F::Partial, U::None}},
    {"missed", {F::Missed, U::None}},
    {"missed fill up", {F::Missed, U::None}},
    {"missed fuelup", {F::Missed, U::None}},
    {"full", {F::Full, U::None}},
    {"full tank", {F::Full, U::None}},
    {"currency", {F::Currency, U::None}},
    {"w\xC3\xA4hrung", {F::Currency, U::None}},
    {"moeda", {F::Currency, U::None}},
    {"moneda", {F::Currency, U::None}},
    {"devise", {F::Currency, U::None}},
    {"valuta", {F::Currency, U::None}},
    {"waluta", {F::Currency, U::None}},
    {"m\xC4\x9Bna", {F::Currency, U::None}},
    // The same names in the languages the apps' users write them in: German, Portuguese, Spanish, French,
    // Italian, Dutch, Polish and Czech.
    {"volumen", {F::Fuel, U::None}},
    {"precio l", {F::Price, U::Litres}},
    {"pre\xC3\xA7o l", {F::Price, U::Litres}},
    {"prix l", {F::Price, U::Litres}},
    {"prezzo l", {F::Price, U::Litres}},
    {"preis l", {F::Price, U::Litres}},
    {"prijs l", {F::Price, U::Litres}},
    {"cena l", {F::Price, U::Litres}},
    {"datum", {F::Date, U::None}},
    {"kilometerstand", {F::Odometer, U::Km}},
    {"km stand", {F::Odometer, U::Km}},
    {"tachostand", {F::Odometer, U::None}},
    {"strecke", {F::Distance, U::None}},
    {"teil km", {F::Distance, U::Km}},
    {"gefahrene km", {F::Distance, U::Km}},
    {"menge", {F::Fuel, U::None}},
    {"spritmenge", {F::Fuel, U::None}},
    {"tankmenge", {F::Fuel, U::None}},
    {"kosten", {F::Cost, U::None}},
    {"gesamtkosten", {F::Cost, U::None}},
    {"betrag", {F::Cost, U::None}},
    {"gesamtpreis", {F::Cost, U::None}},
    {"preis", {F::Price, U::None}},
    {"literpreis", {F::Price, U::Litres}},
    {"preis pro liter", {F::Price, U::Litres}},
    {"bemerkung", {F::Note, U::None}},
    {"notiz", {F::Note, U::None}},
    {"fahrzeug", {F::Vehicle, U::None}},
    {"vollgetankt", {F::Full, U::None}},
    {"teilbetankung", {F::Partial, U::None}},
    {"data", {F::Date, U::None}},
    {"od\xC3\xB4metro", {F::Odometer, U::None}},
    {"hod\xC3\xB4metro", {F::Odometer, U::None}},
    {"quilometragem", {F::Odometer, U::None}},
    {"litros", {F::Fuel, U::Litres}},
    {"quantidade", {F::Fuel, U::None}},
    {"valor total", {F::Cost, U::None}},
    {"custo", {F::Cost, U::None}},
    {"custo total", {F::Cost, U::None}},
    {"pre\xC3\xA7o", {F::Price, U::None}},
    {"pre\xC3\xA7o por litro", {F::Price, U::Litres}},
    {"observa\xC3\xA7\xC3\xA3o", {F::Note, U::None}},
    {"observa\xC3\xA7\xC3\xB5"
     "es",
     {F::Note, U::None}},
    {"ve\xC3\xAD"
     "culo",
     {F::Vehicle, U::None}},
    {"tanque cheio", {F::Full, U::None}},
    {"fecha", {F::Date, U::None}},
    {"od\xC3\xB3metro", {F::Odometer, U::None}},
    {"cuentakil\xC3\xB3metros", {F::Odometer, U::None}},
    {"kilometraje", {F::Odometer, U::None}},
    {"cantidad", {F::Fuel, U::None}},
    {"coste", {F::Cost, U::None}},
    {"costo", {F::Cost, U::None}},
    {"importe", {F::Cost, U::None}},
    {"coste total", {F::Cost, U::None}},
    {"costo total", {F::Cost, U::None}},
    {"precio", {F::Price, U::None}},
    {"precio por litro", {F::Price, U::Litres}},
    {"nota", {F::Note, U::None}},
    {"notas", {F::Note, U::None}},
    {"veh\xC3\xAD"
     "culo",
     {F::Vehicle, U::None}},
    {"lleno", {F::Full, U::None}},
    {"tanque lleno", {F::Full, U::None}},
    {"dep\xC3\xB3sito lleno", {F::Full, U::None}},
    {"kilom\xC3\xA9trage", {F::Odometer, U::None}},
    {"compteur", {F::Odometer, U::None}},
    {"quantit\xC3\xA9", {F::Fuel, U::None}},
    {"co\xC3\xBBt", {F::Cost, U::None}},
    {"co\xC3\xBBt total", {F::Cost, U::None}},
    {"montant", {F::Cost, U::None}},
    {"prix", {F::Price, U::None}},
    {"prix au litre", {F::Price, U::Litres}},
    {"prix par litre", {F::Price, U::Litres}},
    {"remarque", {F::Note, U::None}},
    {"v\xC3\xA9hicule", {F::Vehicle, U::None}},
    {"plein", {F::Full, U::None}},
    {"contachilometri", {F::Odometer, U::None}},
    {"chilometraggio", {F::Odometer, U::None}},
    {"litri", {F::Fuel, U::Litres}},
    {"quantit\xC3\xA0", {F::Fuel, U::None}},
    {"importo", {F::Cost, U::None}},
    {"totale", {F::Cost, U::None}},
    {"prezzo", {F::Price, U::None}},
    {"prezzo al litro", {F::Price, U::Litres}},
    {"veicolo", {F::Vehicle, U::None}},
    {"pieno", {F::Full, U::None}},
    {"hoeveelheid", {F::Fuel, U::None}},
    {"bedrag", {F::Cost, U::None}},
    {"prijs", {F::Price, U::None}},
    {"prijs per liter", {F::Price, U::Litres}},
    {"opmerking", {F::Note, U::None}},
    {"voertuig", {F::Vehicle, U::None}},
    {"volle tank", {F::Full, U::None}},
    {"przebieg", {F::Odometer, U::None}},
    {"stan licznika", {F::Odometer, U::None}},
    {"litry", {F::Fuel, U::Litres}},
    {"ilo\xC5\x9B\xC4\x87", {F::Fuel, U::None}},
    {"koszt", {F::Cost, U::None}},
    {"kwota", {F::Cost, U::None}},
    {"cena", {F::Price, U::None}},
    {"cena za litr", {F::Price, U::Litres}},
    {"uwagi", {F::Note, U::None}},
    {"pojazd", {F::Vehicle, U::None}},
    {"do pe\xC5\x82na", {F::Full, U::None}},
    {"stav tachometru", {F::Odometer, U::None}},
    {"tachometr", {F::Odometer, U::None}},
    {"mno\xC5\xBEstv\xC3\xAD", {F::Fuel, U::None}},
    {"cena celkem", {F::Cost, U::None}},
    {"n\xC3\xA1klady", {F::Cost, U::None}},
    {"pozn\xC3\xA1mka", {F::Note, U::None}},
    {"vozidlo", {F::Vehicle, U::None}},
    {"pln\xC3\xA1 n\xC3\xA1"
     "dr\xC5\xBE",
     {F::Full, U::None}},
};

// The FIELD words of --column and the column dialog's words for them, in the dialog's order.
struct FieldWord {
    // The word returned by OptionFieldName and matched by OptionField after NormalName. Two
    // entries must not normalise to the same word, or the second could never be chosen.
    const char* option;
    // Shown to the user only; no lookup here compares it, so it can be reworded without changing
    // which options are accepted.
    const char* words;
    // Where an entry gives the field alone, the unit is whatever GuessedField starts with. The
    // entries for odometer, distance and fuel spell the unit out, because there the same field
    // appears once for each unit.
    GuessedField field;
};

// Searches run from the top and stop at the first match, and ImportFieldChoices copies the entries
// in this order, so moving a line moves the choice the user sees. A new entry is accepted, written
// back and offered with no other change.
const std::vector<FieldWord> FieldWords = {
    {"ignore", "Not used", {F::Ignore}},
    {"date", "Date", {F::Date}},
    {"odometer-miles", "Odometer in miles", {F::Odometer, U::Miles}},
    {"odometer-km", "Odometer in km", {F::Odometer, U::Km}},
    {"odometer", "Odometer, unit not said", {F::Odometer, U::None}},
    {"miles", "Distance in miles", {F::Distance, U::Miles}},
    {"km", "Distance in km", {F::Distance, U::Km}},
    {"distance", "Distance, unit not said", {F::Distance, U::None}},
    {"litres", "Litres", {F::Fuel, U::Litres}},
    {"uk-gallons", "UK gallons", {F::Fuel, U::UkGallons}},
    {"us-gallons", "US gallons", {F::Fuel, U::UsGallons}},
    {"gallons", "Gallons, UK or US not said", {F::Fuel, U::Gallons}},
    {"fuel", "Fuel, unit not said", {F::Fuel, U::None}},
    {"cost", "Total cost", {F::Cost}},
    {"price", "Price per litre or gallon", {F::Price}},
    {"note", "Note", {F::Note}},
    {"vehicle", "Vehicle name", {F::Vehicle}},
    {"partial", "Partial fill-up flag", {F::Partial}},
    {"full", "Full tank flag", {F::Full}},
    {"missed", "Missed fill-up flag", {F::Missed}},
};

// Every unit word the import reads, in a header's brackets ("Odo (km)", "Fuel (us gallons)") or in a row's
// unit column (aCar's "MILE", "US_GALLON", "gal", "L"), as NormalName leaves it.
const std::map<std::string, Unit, std::less<>> UnitWords = {
    {"mi", U::Miles},
    {"mile", U::Miles},
    {"miles", U::Miles},
    {"km", U::Km},
    {"kms", U::Km},
    {"kilometer", U::Km},
    {"kilometre", U::Km},
    {"kilometers", U::Km},
    {"kilometres", U::Km},
    {"l", U::Litres},
    {"ltr", U::Litres},
    {"liter", U::Litres},
    {"litre", U::Litres},
    {"liters", U::Litres},
    {"litres", U::Litres},
    {"gal", U::Gallons},
    {"gallon", U::Gallons},
    {"gallons", U::Gallons},
    {"us gal", U::UsGallons},
    {"us gallon", U::UsGallons},
    {"us gallons", U::UsGallons},
    {"gal us", U::UsGallons},
    {"gallons us", U::UsGallons},
    {"uk gal", U::UkGallons},
    {"uk gallon", U::UkGallons},
    {"uk gallons", U::UkGallons},
    {"gal uk", U::UkGallons},
    {"gallons uk", U::UkGallons},
    {"imp gal", U::UkGallons},
    {"imp gallon", U::UkGallons},
    {"imp gallons", U::UkGallons},
    {"imperial gal", U::UkGallons},
    {"imperial gallon", U::UkGallons},
    {"imperial gallons", U::UkGallons},
};

// Exact lookup of a unit word that is already normalised; UnitOfWord is the entry for raw text. An
// empty string, which is what a heading without a bracket gives, is not in the table and so yields
// no unit, the same answer as for an unknown word.
std::optional<Unit> BracketUnit(const std::string& unit) {
    const auto it = UnitWords.find(unit);
    // The unit is wrapped in an optional by hand because the two branches of the conditional need
    // a common type, which nullopt and a plain Unit do not have.
    return it == UnitWords.end() ? std::nullopt : std::optional<Unit>(it->second);
}

} // namespace

// The app's name does not identify an entry: Drivvo has three and Spritmonitor two, for different
// exports of the same app, so a search by name alone would find just the first. The reference is
// to the one constant table, so pointers to its entries stay valid while the program runs.
const std::vector<Layout>& KnownLayouts() {
    return Table;
}

// Whether `header` is one of the alternatives in `names`, which are separated by '|'. Both sides
// go through Folded and must then be equal as a whole; a heading that merely begins with an
// alternative does not match. `names` must not be null, as its length is measured at once. For
// "litres|liters" and the heading "liters", the first pass cuts at 6 and compares "litres", the
// next drops 7 characters and compares "liters", which matches.
bool NamesHeader(const char* names, std::string_view header) {
    const std::string folded = Folded(header);
    std::string_view all(names);
    while (true) {
        const size_t bar = all.find('|');
        // When no bar is left, `bar` is npos and substr takes all the remaining text, so the last
        // alternative, or a list of just one, is compared here too. The test for the end must
        // therefore come after this comparison, not before it.
        if (Folded(all.substr(0, bar)) == folded) {
            return true;
        }
        if (bar == std::string_view::npos) {
            return false;
        }
        // The bar goes together with the alternative before it. As `bar` is a position inside the
        // text, bar + 1 is at most its length; after a trailing bar an empty alternative remains,
        // which matches a heading that folds to nothing.
        all.remove_prefix(bar + 1);
    }
}

// For a unit as it stands in a row or heading, such as aCar's "US_GALLON", which is looked up as
// "us gallon". A word that is not known gives nullopt rather than Unit::None, so the caller can
// tell it from a unit. "gal" gives Gallons, which still leaves open whether they are UK or US.
std::optional<Unit> UnitOfWord(std::string_view word) {
    return BracketUnit(NormalName(word));
}

// The factor that turns an amount in `unit` into litres; a price per unit is divided by it to give
// a price per litre. `gallons` matters for plain Gallons alone: UkGallons and UsGallons already
// say which they are.
double LitresPer(Unit unit, GallonKind gallons) {
    switch (unit) {
    case Unit::UkGallons:
        return LitresPerGallon;
    case Unit::UsGallons:
        return UsGallonLitres;
    case Unit::Gallons:
        // Anything but Us counts as UK gallons here, GallonKind::None included. A caller that must
        // not assume UK has to settle the kind before it asks for the factor.
        return gallons == GallonKind::Us ? UsGallonLitres : LitresPerGallon;
    default:
        // Litres need no conversion. None and the distance units also end here, so a result of 1
        // does not prove that the unit was one of volume.
        return 1;
    }
}

// Words for a message when a heading's name and the unit in its bracket contradict each other, or
// an empty string when there is nothing to say. "Odometer (l)" gives "a distance in a unit of
// fuel" and "Fuel (km)" gives "fuel in a unit of distance". CommonField refuses such headings
// without a reason; this supplies it.
std::string UnitOfWrongKind(std::string_view header) {
    std::string bracket;
    // NormalName fills `bracket` during this call, so the unit can be looked up only after it.
    const auto it = CommonNames.find(NormalName(header, &bracket));
    const std::optional<Unit> unit = BracketUnit(bracket);
    // With an unknown name or an unknown unit there is no pair to contradict, so this stays
    // silent, as it does for a heading without a bracket.
    if (it == CommonNames.end() || !unit) {
        return "";
    }
    const Field f = it->second.field;
    // The unit table holds only units of distance and of volume, never None, so a unit that is not
    // miles or km is certain to be one of fuel.
    const bool distanceUnit = *unit == U::Miles || *unit == U::Km;
    if ((f == F::Distance || f == F::Odometer) && !distanceUnit) {
        return "a distance in a unit of fuel";
    }
    if ((f == F::Fuel || f == F::Price) && distanceUnit) {
        return std::string(f == F::Fuel ? "fuel" : "a price") + " in a unit of distance";
    }
    // Fields that are neither distance, fuel nor price end here, a total cost among them: "Cost
    // (km)" gets no words from this method although CommonField does not accept it.
    return "";
}

// Guesses a column's field and unit from its heading alone; nullopt means that the name is unknown
// or that its bracket does not fit. A result with Unit::None is still a match: the field is known
// and its unit is not.
std::optional<GuessedField> CommonField(std::string_view header) {
    std::string bracket;
    const std::string name = NormalName(header, &bracket);
    const auto it = CommonNames.find(name);
    if (it == CommonNames.end()) {
        return std::nullopt;
    }
    // A copy, so that the bracket's unit can replace the name's below without touching the shared
    // table.
    GuessedField guess{it->second.field, it->second.unit};
    // Only for these figures does a bracket have to be a unit. For the other fields it is ignored,
    // so "Notes (optional)" is still taken as a note.
    const bool amount = guess.field == F::Distance || guess.field == F::Odometer || guess.field == F::Fuel ||
                        guess.field == F::Cost || guess.field == F::Price;
    if (!bracket.empty() && amount) {
        // A figure's bracket must name a unit that fits it: "Price (optional)" says nothing about what
        // the price is per, so it is not taken by its name.
        const std::optional<Unit> unit = BracketUnit(bracket);
        // A total cost is not per anything, so a bracket rules it out even when it holds a known
        // unit, as in "Cost (gal)".
        if (!unit || guess.field == F::Cost) {
            return std::nullopt;
        }
        const bool distance = guess.field == F::Distance || guess.field == F::Odometer;
        // Both sides must agree: a distance field needs a distance unit, and fuel or a price needs
        // a unit of volume. "Fuel (km)" compares false with true and "Odometer (l)" true with
        // false, so both are refused; "Odo (km)" compares true with true and passes.
        if (distance != (*unit == U::Miles || *unit == U::Km)) {
            return std::nullopt;
        }
        // The bracket wins over the unit that the name implies: "Litres (us gallons)" starts as
        // Litres and ends as UsGallons.
        guess.unit = *unit;
    }
    return guess;
}

// Whether the heading by itself says that the figure is a price for one unit of fuel. The whole
// normalised name must be in the list, so a bare "price" or "cost" is not enough. Several of these
// names, "ppl" and "cost per litre" among them, are not in CommonNames, so this can be true where
// CommonField finds no field. It does not tell which unit the price is per.
bool NamesPerUnitPrice(std::string_view header) {
    static const std::vector<std::string_view> names = {"ppl",
                                                        "ppg",
                                                        "price per litre",
                                                        "price per liter",
                                                        "price per gallon",
                                                        "pence per litre",
                                                        "cents per litre",
                                                        "cost per litre",
                                                        "cost per liter",
                                                        "cost per gallon",
                                                        "unit price",
                                                        "price l",
                                                        "price gal"};
    const std::string name = NormalName(header);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The field and unit for a word given by the user; nullopt means that the word is not an option.
// That differs from "ignore", which is a valid answer carrying Field::Ignore.
std::optional<GuessedField> OptionField(std::string_view name) {
    const std::string wanted = NormalName(name);
    for (const FieldWord& w : FieldWords) {
        // The table's word is normalised as well as the user's, since entries such as "uk-gallons"
        // are stored as they are typed, not in normal form.
        if (NormalName(w.option) == wanted) {
            return w.field;
        }
    }
    // The American spelling is accepted here instead of through a table entry, because each entry
    // also becomes a choice in the dialog and Litres would then be listed twice.
    if (wanted == "liters") {
        return GuessedField{F::Fuel, U::Litres};
    }
    return std::nullopt;
}

// The way back from a field and unit to an option word. Pairs without an entry, such as the
// economy or currency fields or a distance in litres, give "ignore", so the result is always a
// word that OptionField accepts.
std::string OptionFieldName(Field field, Unit unit) {
    for (const FieldWord& w : FieldWords) {
        // Cost and price have one entry each, so their unit is not compared. A price per litre and
        // a price per gallon both give "price", and reading that word back with OptionField does
        // not restore the unit. Every other field must match in unit too: Odometer with Km gives
        // "odometer-km", not the "odometer-miles" that comes first.
        if (w.field.field == field && (w.field.unit == unit || field == F::Cost || field == F::Price)) {
            return w.option;
        }
    }
    return "ignore";
}

// Pairs of the option word and the text shown for it, in the order of FieldWords. The first of
// each pair can be handed to OptionField as it is.
const std::vector<std::pair<std::string, std::string>>& ImportFieldChoices() {
    // Built on the first call and kept, so later calls return the same list and the reference
    // stays valid. The language makes this initialisation run once even when threads call at the
    // same time.
    static const std::vector<std::pair<std::string, std::string>> choices = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const FieldWord& w : FieldWords) {
            out.emplace_back(w.option, w.words);
        }
        return out;
    }();
    return choices;
}
