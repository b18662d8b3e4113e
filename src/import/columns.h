#pragma once

#include "import/amounts.h"
#include "import/csvread.h"
#include "import/findtable.h"
#include "import/importcore.h"
#include "import/layouts.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What each column of the fill-up table means: from the layout, from the names people give their columns,
// from our own headerless export, or as --column says; then the map of fields to columns and their units.

// The meaning of each column of the fill-up table, settled before its rows are read.
struct ColumnMap {
    std::map<Field, size_t> at;  // the column of each field the file has
    Unit distance = Unit::None;  // the unit of the distance or odometer column; None: per row or unproved
    Unit volume = Unit::None;    // the unit of the fuel column; None: per row or unproved
    Unit priceUnit = Unit::None; // what the price is per; None: the fuel's unit
    std::vector<EconomyUnits> economyUnits; // the unit sets the economy column may prove
    std::map<Field, NumberStyle> styles;    // how each figure's column writes its numbers
    // A column the file keeps beside the price that names a price per litre or gallon ("PPL"), read only
    // as evidence of what the price column holds; NoColumn when there is none.
    size_t perUnitColumn = static_cast<size_t>(-1);
    // The price column's figures are to be checked against what a price can be: it was taken by its
    // name or the layout's, not named by --column nor settled by the price question.
    bool checkPrice = false;
    DateOrder order = DateOrder::Dmy;
    std::string decimal = ".";
    bool utf8 = true;

    bool Has(Field f) const {
        return lookupsMade ? columnOf[static_cast<size_t>(f)] != NoColumn : at.count(f) != 0;
    }

    // `at` and `styles` as arrays by field, for reading every row; made once the map is complete.
    std::array<size_t, static_cast<size_t>(Field::Ignore) + 1> columnOf{};
    std::array<NumberStyle, static_cast<size_t>(Field::Ignore) + 1> styleOf{};
    static constexpr size_t NoColumn = static_cast<size_t>(-1);
    bool lookupsMade = false;
    void MakeLookups() {
        lookupsMade = true;
        columnOf.fill(NoColumn);
        for (const auto& [field, column] : at) {
            columnOf[static_cast<size_t>(field)] = column;
        }
        for (const auto& [field, style] : styles) {
            styleOf[static_cast<size_t>(field)] = style;
        }
    }
};

// The field chosen for each column of the header line, before the map is made of them.
struct ColumnChoice {
    std::vector<std::optional<GuessedField>> fields; // nothing: a column of no known meaning
    std::vector<bool> byName;                        // taken by its name alone, so its values are checked
    std::vector<bool> byOption;                      // named by --column or by the price question
    size_t firstData = 1; // the first row of fill-ups: 0 for our own export, which has no header line
    // Each column named as an amount that holds words, or whose bracket names a unit of the wrong kind,
    // and so left out: "'Name' holds words, not a cost", "'Fuel (km)' names fuel in a unit of distance".
    std::vector<std::string> wordColumns;
};

// Chooses each column's field: by the layout's names, by the names people give their columns in a file
// of no known layout (which --column NAME=FIELD then overrides), or as our own headerless export writes
// them. False with the plan's fileError when an --column is wrong or the headerless rows are not ours.
bool ChooseColumns(bool utf8, const FillUpTable& table, const ImportOptions& options, ColumnChoice& choice,
                   ImportPlan& plan);

// Makes the map of the chosen fields and settles the units of the distance and the fuel (the options fill in
// what the file leaves open). Notes in the plan the header, the guess and the first values of each column,
// the columns ignored (a second column of a field, a column named as an amount that holds words) and a
// warning for each column of words.
void MapColumns(const CsvFile& file, const FillUpTable& table, const std::vector<const CsvRow*>& rows,
                const ImportOptions& options, ColumnChoice& choice, ColumnMap& map, ImportPlan& plan);

// False with the plan's fileError and question when the map lacks a field every fill-up needs, when the
// distance's or the fuel's unit is open, or when the price is per gallon and the options do not say which
// gallon; false with the fileError that mapping left (an odometer and a distance in two units).
bool CheckColumnMap(const ColumnMap& map, const ColumnChoice& choice, const ImportOptions& options,
                    ImportPlan& plan);
