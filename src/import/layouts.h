#pragma once

#include "import/importcore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The meanings a column can have, the units a figure can be in, and the table of the export layouts the
// import knows by their headers. A further app is one more entry in the table.

enum class Field {
    Date,
    Distance, // since the fill-up before
    Odometer, // the reading at the fill-up
    Fuel,     // the amount bought
    Cost,     // what the fill-up cost in all
    Price,    // per litre or gallon of the fuel
    Note,
    Vehicle,      // the name of the vehicle a row belongs to
    Partial,      // yes: the tank was not filled
    Full,         // yes: the tank was filled
    Missed,       // yes: a fill-up before this one was not logged
    FillType,     // 0 invalid, 1 full, 2 partial, 3 first
    OldFillType,  // an older export's: 0 full, 1 partial, 2 first
    DistanceUnit, // the row's own distance unit ("MILE", "KILOMETER")
    VolumeUnit,   // the row's own volume unit ("LITER", "US_GALLON")
    Economy,      // the app's own economy figure: never stored, at most proves the units
    FuelKind,     // the name of what was bought ("Gasoline", "Electric"): a charge is not fuel
    Currency,     // the currency of the row's cost ("EUR", "€")
    Ignore
};

enum class Unit : uint8_t { None, Miles, Km, Litres, UkGallons, UsGallons, Gallons /* not said which */ };

// The unit a unit word names ("MILE", "mi", "KILOMETER", "km", "LITER", "L", "gal", "US_GALLON",
// "Imp gal"), or nothing: one table for the headers' brackets and the rows' unit columns.
std::optional<Unit> UnitOfWord(std::string_view word);

// The litres in one of the fuel unit: 1 for litres and for a unit that is not fuel; for gallons not said
// which, the gallon `gallons` names (UK unless US).
double LitresPer(Unit unit, GallonKind gallons);

// How an app's economy column is worked out, for the layouts whose file says its units only there.
struct EconomyUnits {
    bool per100 = false; // true: fuel per 100 distance units (l/100km); false: factor x distance / fuel
    double factor = 1;
    Unit distance = Unit::None;
    Unit volume = Unit::None;
};

struct LayoutColumn {
    const char* names; // the header texts it goes by, '|' between them, compared as Folded
    Field field;
    Unit unit = Unit::None; // distance or fuel: its unit; price: the unit it is per (None: the fuel's)
    bool key = false;       // the layout is recognised only when every key column is there
};

struct Layout {
    const char* name;
    const char* section; // the title of the fill-up section (as TitleKey); "" for a file of one table
    std::vector<LayoutColumn> columns;
    DateOrder dateOrder = DateOrder::Unknown; // Unknown: from dateFormatAt, else proved by the column
    const char* dateFormatAt = "";            // "section|column" holding a format such as "M/d/yyyy"
    const char* vehicleAt = "";               // "section|column" naming the file's one vehicle
    std::vector<EconomyUnits> economyUnits;   // the unit sets the economy column can prove
    const char* gallonsAt = "";               // "section|name|unit": each vehicle's own volume unit
    // A header of exactly this many columns is the app's older export, whose fill-up type column is
    // coded as OldFillType; 0 for none.
    size_t olderColumns = 0;
};

const std::vector<Layout>& KnownLayouts();

// Whether one of a column's names is `header`.
bool NamesHeader(const char* names, std::string_view header);

// The meaning and unit of a header in a file that matches no layout, from the names people give their
// columns ("Odometer (km)", "Price per gallon", "Total cost"), or nothing.
struct GuessedField {
    Field field;
    Unit unit = Unit::None;
};
std::optional<GuessedField> CommonField(std::string_view header);

// Whether a header names a price per litre or gallon in a way a spreadsheet does ("PPL", "Pence per
// litre"): a column kept beside a price column, only to show what that one holds.
bool NamesPerUnitPrice(std::string_view header);

// What is wrong with a header whose bracket names a unit of the wrong kind for its name ("Fuel (km)":
// "fuel in a unit of distance"), or empty. Such a column is taken as neither.
std::string UnitOfWrongKind(std::string_view header);

// The FIELD of --column NAME=FIELD, or nothing.
std::optional<GuessedField> OptionField(std::string_view name);
// The --column FIELD name that gives a field and unit, for the column dialog ("odometer-km").
std::string OptionFieldName(Field field, Unit unit);
