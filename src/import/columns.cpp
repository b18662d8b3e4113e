#include "import/columns.h"

#include "import/dates.h"
#include "import/messages.h"

#include <algorithm>

namespace {

bool IsAmount(Field f) {
    return f == Field::Distance || f == Field::Odometer || f == Field::Fuel || f == Field::Cost ||
           f == Field::Price;
}

const char* FieldWord(Field f) {
    switch (f) {
    case Field::Distance:
    case Field::Odometer:
        return "a distance";
    case Field::Fuel:
        return "fuel";
    default:
        return "a cost";
    }
}

// Our own export has no header line: Date,Miles,Litres,Fcost,MPG. False with the plan's fileError when
// the first row has not its number of fields.
bool ChooseOwnExport(std::span<const std::string_view> first, ColumnChoice& choice, ImportPlan& plan) {
    if (first.size() != 5 && first.size() != 4) {
        plan.fileError = "the first line names no columns, and its rows are not those of a Milebook export "
                         "(date, miles, litres, cost, MPG)";
        return false;
    }
    plan.layout = "Milebook";
    choice.fields = {GuessedField{Field::Date}, GuessedField{Field::Distance, Unit::Miles},
                     GuessedField{Field::Fuel, Unit::Litres}, GuessedField{Field::Cost}};
    choice.fields.resize(first.size(), GuessedField{Field::Economy});
    choice.firstData = 0;
    return true;
}

// Each column's field by the layout's names, or else by the names people give their columns.
void ChooseByNames(std::span<const std::string_view> header, bool utf8, const Layout* layout,
                   ColumnChoice& choice) {
    std::vector<std::string> first;
    for (std::string_view h : header) {
        first.push_back(FieldAsUtf8(utf8, h));
    }
    for (size_t i = 0; i < first.size(); ++i) {
        if (layout != nullptr) {
            for (const LayoutColumn& c : layout->columns) {
                if (NamesHeader(c.names, first[i])) {
                    const bool older = c.field == Field::FillType && layout->olderColumns == first.size();
                    choice.fields[i] = GuessedField{older ? Field::OldFillType : c.field, c.unit};
                    break;
                }
            }
        } else {
            choice.fields[i] = CommonField(first[i]);
            choice.byName[i] = choice.fields[i].has_value();
            if (const std::string wrong = UnitOfWrongKind(first[i]); !wrong.empty()) {
                choice.wordColumns.push_back(Quoted(first[i]) + " names " + wrong);
            }
        }
    }
}

// The fields that --column NAME=FIELD gives the columns it names. False with the plan's fileError when
// one is not NAME=FIELD or names no column of the header line.
bool ApplyColumnOptions(std::span<const std::string_view> first, bool utf8, const ImportOptions& options,
                        ColumnChoice& choice, ImportPlan& plan) {
    for (const std::string& mapping : options.columns) {
        const size_t eq = mapping.rfind('=');
        const std::optional<GuessedField> field =
            eq == std::string::npos ? std::nullopt : OptionField(mapping.substr(eq + 1));
        if (!field) {
            plan.fileError =
                "--column " + Shown(mapping) + ": give NAME=FIELD, where FIELD is one of " + ImportFieldNames;
            return false;
        }
        const std::string name = NormalName(mapping.substr(0, eq));
        bool found = false;
        for (size_t i = 0; i < first.size(); ++i) {
            if (NormalName(FieldAsUtf8(utf8, first[i])) == name) {
                choice.fields[i] = field;
                choice.byName[i] = false;
                choice.byOption[i] = true;
                plan.columnsChosen = true;
                found = true;
            }
        }
        if (!found) {
            plan.fileError = "--column " + Shown(mapping) + ": the header line has no column named " +
                             Quoted(mapping.substr(0, eq));
            return false;
        }
    }
    return true;
}

// The answer to the price question given to the first price column that --column left as it was.
void ApplyPriceMeaning(const ImportOptions& options, ColumnChoice& choice) {
    if (options.price == PriceMeaning::Unknown) {
        return;
    }
    for (size_t i = 0; i < choice.fields.size(); ++i) {
        if (choice.fields[i] && choice.fields[i]->field == Field::Price && !choice.byOption[i]) {
            choice.fields[i] = options.price == PriceMeaning::Total ? GuessedField{Field::Cost}
                               : options.price == PriceMeaning::PerLitre
                                   ? GuessedField{Field::Price, Unit::Litres}
                                   : GuessedField{Field::Price, Unit::Gallons};
            choice.byName[i] = false;
            choice.byOption[i] = true;
            return;
        }
    }
}

// Whether the column holds words and no figure in any row: a name alone does not make a column of words an
// amount, while a column of amounts with a slip in one row is an amount, and that row an error.
bool HoldsWords(const std::vector<const CsvRow*>& rows, size_t column) {
    auto isWord = [](std::string_view t) {
        return std::none_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool any = false, words = true;
    for (const CsvRow* row : rows) {
        const std::string_view t =
            column < row->fields.size() ? Trim(row->fields[column]) : std::string_view();
        any = any || !t.empty();
        words = words && (t.empty() || isWord(t));
    }
    return words && any;
}

// The unit a newly mapped column gives the map.
void TakeUnit(const GuessedField& field, ColumnMap& map) {
    switch (field.field) {
    case Field::Distance:
        map.distance = field.unit;
        break;
    case Field::Odometer:
        if (map.distance == Unit::None) {
            map.distance = field.unit;
        }
        break;
    case Field::Fuel:
        map.volume = field.unit;
        break;
    case Field::Price:
        map.priceUnit = field.unit;
        break;
    default:
        break;
    }
}

const char* UnitWord(Unit u) {
    return u == Unit::Km ? "km" : "miles";
}

// The units once every column is mapped. The odometer and the distance columns must not disagree on
// their unit, and either may say it for both; per-row unit words leave the distance's unit to each row; a
// price per litre or gallon says what the fuel is in; what the file leaves open the options may settle.
void SettleUnits(const ColumnChoice& choice, const ImportOptions& options, ColumnMap& map, ImportPlan& plan) {
    const Unit trip = map.Has(Field::Distance) ? choice.fields[map.at[Field::Distance]]->unit : Unit::None;
    const Unit odometer =
        map.Has(Field::Odometer) ? choice.fields[map.at[Field::Odometer]]->unit : Unit::None;
    if (trip != Unit::None && odometer != Unit::None && trip != odometer) {
        plan.fileError = std::string("the odometer is in ") + UnitWord(odometer) + " but the distance in " +
                         UnitWord(trip);
        return;
    }
    map.distance = trip != Unit::None ? trip : odometer;
    if (map.Has(Field::DistanceUnit)) {
        map.distance = Unit::None;
    } else if (map.distance == Unit::None && options.distance != DistanceChoice::None) {
        map.distance = options.distance == DistanceChoice::Km ? Unit::Km : Unit::Miles;
    }
    if (map.volume == Unit::None && map.priceUnit != Unit::None) {
        map.volume = map.priceUnit; // "Price / l" says what the fuel is in
    }
    if (!map.Has(Field::VolumeUnit) && options.fuel != FuelChoice::None &&
        (map.volume == Unit::None || map.volume == Unit::Gallons)) {
        const Unit chosen = options.fuel == FuelChoice::Litres      ? Unit::Litres
                            : options.fuel == FuelChoice::UkGallons ? Unit::UkGallons
                                                                    : Unit::UsGallons;
        if (map.volume == Unit::None || chosen != Unit::Litres) {
            map.volume = chosen;
        }
    }
}

// The first three values of each column, for the column dialog.
void NoteSamples(const CsvFile& file, const std::vector<const CsvRow*>& rows, size_t columns,
                 ImportPlan& plan) {
    plan.samples.assign(columns, {});
    for (size_t r = 0; r < rows.size() && r < 3; ++r) {
        for (size_t i = 0; i < columns; ++i) {
            plan.samples[i].push_back(i < rows[r]->fields.size()
                                          ? FieldAsUtf8(file.utf8, Trim(rows[r]->fields[i]))
                                          : std::string());
        }
    }
}

} // namespace

bool ChooseColumns(bool utf8, const FillUpTable& table, const ImportOptions& options, ColumnChoice& choice,
                   ImportPlan& plan) {
    std::span<const std::string_view> first = table.section->rows.front().fields;
    choice.fields.assign(first.size(), std::nullopt);
    choice.byName.assign(first.size(), false);
    choice.byOption.assign(first.size(), false);
    choice.firstData = 1;
    DateWord probe = 0;
    std::string probeReason;
    if (table.layout == nullptr && ParseImportDate(first.front(), DateOrder::Dmy, probe, probeReason)) {
        return ChooseOwnExport(first, choice, plan);
    }
    ChooseByNames(first, utf8, table.layout, choice);
    if (!ApplyColumnOptions(first, utf8, options, choice, plan)) {
        return false;
    }
    ApplyPriceMeaning(options, choice);
    return true;
}

void MapColumns(const CsvFile& file, const FillUpTable& table, const std::vector<const CsvRow*>& rows,
                const ImportOptions& options, ColumnChoice& choice, ColumnMap& map, ImportPlan& plan) {
    std::span<const std::string_view> first = table.section->rows.front().fields;
    map.utf8 = file.utf8;
    map.decimal = DecimalCommaOf(file.separator);
    if (table.layout != nullptr) {
        map.economyUnits = table.layout->economyUnits;
    }
    for (size_t i = 0; i < first.size(); ++i) {
        const std::optional<GuessedField>& field = choice.fields[i];
        plan.header.push_back(FieldAsUtf8(file.utf8, Trim(first[i])));
        plan.guess.push_back(field ? OptionFieldName(field->field, field->unit) : "ignore");
    }
    for (size_t i = 0; i < first.size(); ++i) {
        const std::string name = FieldAsUtf8(file.utf8, Trim(first[i]));
        std::optional<GuessedField>& field = choice.fields[i];
        if (field && field->field == Field::Economy && table.layout == nullptr) {
            continue; // worked out from the other columns, as our export writes it
        }
        if (field && choice.byName[i] && IsAmount(field->field) && HoldsWords(rows, i)) {
            choice.wordColumns.push_back(Quoted(name) + " holds words, not " + FieldWord(field->field));
            field.reset();
        }
        if (!field || field->field == Field::Ignore || map.Has(field->field)) {
            plan.ignoredColumns.push_back(name);
            continue;
        }
        map.at[field->field] = i;
        TakeUnit(*field, map);
        if (field->field == Field::Price) {
            map.checkPrice = !choice.byOption[i];
            plan.priceColumn = name;
        }
    }
    for (size_t i = 0; i < first.size(); ++i) {
        if (map.perUnitColumn == ColumnMap::NoColumn && NamesPerUnitPrice(first[i]) &&
            (!map.Has(Field::Price) || map.at[Field::Price] != i)) {
            map.perUnitColumn = i;
        }
    }
    SettleUnits(choice, options, map, plan);
    NoteSamples(file, rows, first.size(), plan);
    for (const auto& [field, column] : map.at) {
        if (IsAmount(field)) {
            map.styles[field] =
                ColumnNumberStyle(rows, column, map.decimal, field == Field::Cost || field == Field::Price);
        }
    }
    map.MakeLookups();
    for (const std::string& n : choice.wordColumns) {
        plan.warnings.push_back("column " + n);
    }
}

bool CheckColumnMap(const ColumnMap& map, const ColumnChoice& choice, const ImportOptions& options,
                    ImportPlan& plan) {
    if (!plan.fileError.empty()) {
        return false;
    }
    std::vector<std::string> missing;
    if (!map.Has(Field::Date)) {
        missing.push_back("a date");
    }
    if (!map.Has(Field::Distance) && !map.Has(Field::Odometer)) {
        missing.push_back("a distance or odometer");
    }
    if (!map.Has(Field::Fuel)) {
        missing.push_back("the litres or gallons");
    }
    const bool noCost = !map.Has(Field::Cost) && !map.Has(Field::Price);
    if (noCost && (!missing.empty() || !options.noCost)) {
        missing.push_back("a total cost or price per litre");
    }
    if (missing.size() == 1 && noCost) {
        // Every other field is there: a log of distances and fuel alone, which may be taken at cost 0.
        plan.fileError =
            "the file has no column for the cost (a total cost or a price per litre)" +
            (choice.wordColumns.empty() ? std::string() : " (" + ListText(choice.wordColumns) + ")");
        plan.question = ImportQuestion::NoCost;
        return false;
    }
    plan.noCost = noCost;
    if (!missing.empty()) {
        plan.fileError = "the header line names no column for " + ListText(missing) +
                         (choice.wordColumns.empty() ? "" : " (" + ListText(choice.wordColumns) + ")");
        plan.question = ImportQuestion::Columns;
        return false;
    }
    // Units that neither the header, the rows' own unit words nor the app's economy column can say are
    // asked.
    if (map.distance == Unit::None && !map.Has(Field::DistanceUnit) && map.economyUnits.empty()) {
        plan.fileError = "the file does not say whether its distances are in miles or km";
        plan.question = ImportQuestion::DistanceUnit;
        return false;
    }
    if (map.volume == Unit::None && !map.Has(Field::VolumeUnit) && map.economyUnits.empty()) {
        plan.fileError = "the file does not say whether its fuel is in litres or gallons";
        plan.question = ImportQuestion::FuelUnit;
        return false;
    }
    if (map.priceUnit == Unit::Gallons && options.gallons == GallonKind::None) {
        plan.fileError = "the price is per gallon, and the file does not say whether UK or US gallons";
        plan.question = ImportQuestion::Gallons;
        return false;
    }
    return true;
}
