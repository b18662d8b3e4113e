#include "import/rawrows.h"

#include "import/amounts.h"
#include "import/messages.h"

#include "store/cp1252.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/safetext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Yes and no as the apps write them in their users' languages (Drivvo's Portuguese "Sim"/"Não"), compared
// as Folded: English, Portuguese, Spanish, German, French, Italian, Dutch, Polish, Czech.
constexpr const char* YesWords = "1|true|yes|y|sim|s\xC3\xAD|si|ja|oui|s\xC3\xAC|tak|ano|wahr|vrai|vero";
constexpr const char* NoWords = "0|false|no|n|n\xC3\xA3o|nao|nein|non|nee|nie|ne|falsch|faux|falso";

// The digits after a figure's last decimal mark ("3.969", "12,50 €"), for the rounding it may hold.
int Decimals(std::string_view text) {
    const size_t point = text.find_last_of(".,");
    int digits = 0;
    for (size_t i = point == std::string_view::npos ? text.size() : point + 1;
         i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        ++digits;
    }
    return digits;
}

// A figure of digits with at most one point between digits, nothing else ("40", "3.199"): read at once.
// False for anything else, which the full reader then judges.
bool PlainFigure(std::string_view t, double& value) {
    if (t.size() > 24) {
        return false;
    }
    int points = 0;
    for (char c : t) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (points > 1 || t.front() == '.' || t.back() == '.') {
        return false;
    }
    // Three digits after the only point could be thousands in a column that groups by points.
    const size_t point = t.find('.');
    if (point != std::string_view::npos && t.size() - point - 1 == 3) {
        return false;
    }
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    return result.ec == std::errc() && result.ptr == t.data() + t.size();
}

// The fields of one row by their meaning, and the first fault found in them.
class RowReader {
public:
    RowReader(const CsvRow& row, const ColumnMap& map, ImportPlan& plan)
        : row_(row), map_(map), plan_(plan) {}

    // The first fault of the row, or empty.
    std::string error;

    // The field's text, trimmed; empty when the file has no such column or the row is short.
    std::string_view Text(Field f) const {
        const size_t column = map_.columnOf[static_cast<size_t>(f)];
        return column >= row_.fields.size() ? std::string_view() : Trim(row_.fields[column]);
    }

    std::span<const std::string_view> Fields() const { return row_.fields; }

    // A text of the file as a message shows it.
    std::string FieldAsUtf8(std::string_view text) const { return ::FieldAsUtf8(map_.utf8, text); }

    // A figure of the row, on the Real48 grid; false (with the row's error) when it is missing, not a
    // number or negative, and false when the row has a fault already. An empty optional field is zero.
    bool Figure(Field f, const char* name, double& value, bool optional = false) {
        if (!error.empty()) {
            return false;
        }
        const std::string_view t = Text(f);
        if (t.empty()) {
            if (!optional) {
                error = std::string("no ") + name;
            }
            value = 0;
            return false;
        }
        // Digits with at most one point and no grouping, as nearly every file writes nearly every figure.
        if (PlainFigure(t, value)) {
            value = Round48(value);
            return true;
        }
        std::string_view number = t;
        if (f == Field::Cost || f == Field::Price) {
            const std::string currency = TakeCurrency(number, map_.utf8);
            if (!currency.empty() && !NoteCurrency(currency, t, name)) {
                return false;
            }
        }
        double parsed = 0;
        const AmountRead read =
            ReadAmount(number, map_.styleOf[static_cast<size_t>(f)], map_.decimal, parsed);
        if (read == AmountRead::Unclear) {
            error = std::string("the ") + name + " " + Quoted(FieldAsUtf8(t)) +
                    " could be thousands or a decimal comma: the column writes both";
            return false;
        }
        if (read != AmountRead::Ok) {
            error = std::string("the ") + name + " " + Quoted(FieldAsUtf8(t)) + " is not a number";
            return false;
        }
        if (parsed < 0) {
            error = std::string("the ") + name + " " + Quoted(FieldAsUtf8(t)) + " is negative";
            return false;
        }
        value = Round48(parsed);
        return true;
    }

    // A yes-or-no mark of the row; an empty one is no. Sets the row's error when it is neither.
    bool Flag(Field f, const char* name) {
        const std::string t = Folded(FieldAsUtf8(Text(f)));
        if (t.empty() || NamesHeader(NoWords, t)) {
            return false;
        }
        if (NamesHeader(YesWords, t)) {
            return true;
        }
        if (error.empty()) {
            error =
                std::string("the ") + name + " mark " + Quoted(FieldAsUtf8(Text(f))) + " is not yes or no";
        }
        return false;
    }

private:
    // The file's one currency: the first row that writes one sets it, and a row in another is an error.
    bool NoteCurrency(const std::string& currency, std::string_view written, const char* name) {
        if (plan_.currency.empty()) {
            plan_.currency = currency;
            plan_.currencyLine = row_.line;
        } else if (plan_.currency != currency && CurrencyCode(plan_.currency) != CurrencyCode(currency)) {
            error = std::string("the ") + name + " " + Quoted(FieldAsUtf8(written)) + " is in " + currency +
                    ", line " + std::to_string(plan_.currencyLine) + " in " + plan_.currency;
            return false;
        }
        return true;
    }

    const CsvRow& row_;
    const ColumnMap& map_;
    ImportPlan& plan_;
};

// The odometer reading (first, so that a row with another fault still gives the next its distance), the
// date, the distance and the row's own distance unit.
void ReadDateAndDistance(RowReader& in, const ColumnMap& map, RawRow& r) {
    const bool odometer = !map.Has(Field::Distance) && map.Has(Field::Odometer);
    // With both a distance and an odometer, the first fill-up may give only the starting reading.
    const bool bothColumns = map.Has(Field::Distance) && map.Has(Field::Odometer);
    if (map.Has(Field::Odometer)) {
        r.hasReading = in.Figure(Field::Odometer, "odometer reading", r.reading, !odometer);
    }
    std::string dateError;
    if (!ParseImportDate(in.Text(Field::Date), map.order, r.date, dateError) && in.error.empty()) {
        in.error = dateError;
    }
    if (map.Has(Field::Distance)) {
        in.Figure(Field::Distance, "distance", r.distance, bothColumns);
    }
    r.distanceUnit = map.distance;
    if (map.Has(Field::DistanceUnit) && in.error.empty()) {
        const std::optional<Unit> u = UnitOfWord(in.Text(Field::DistanceUnit));
        if (!u || (*u != Unit::Miles && *u != Unit::Km)) {
            in.error = "the distance unit " + Quoted(in.FieldAsUtf8(in.Text(Field::DistanceUnit))) +
                       " is not one Milebook knows";
        } else {
            r.distanceUnit = *u;
        }
    }
}

// The fuel and the row's own volume unit.
void ReadFuel(RowReader& in, const ColumnMap& map, RawRow& r) {
    const char* fuelName = map.volume == Unit::Litres ? "litres"
                           : map.volume == Unit::None ? "fuel"
                                                      : "gallons";
    in.Figure(Field::Fuel, fuelName, r.volume);
    r.volumeUnit = map.volume;
    if (map.Has(Field::VolumeUnit) && in.error.empty()) {
        const std::optional<Unit> u = UnitOfWord(in.Text(Field::VolumeUnit));
        if (!u || *u == Unit::Miles || *u == Unit::Km) {
            in.error = "the volume unit " + Quoted(in.FieldAsUtf8(in.Text(Field::VolumeUnit))) +
                       " is not one Milebook knows";
        } else {
            r.volumeUnit = *u;
        }
    }
}

// The cost: the total where the file gives one; a price times the fuel where it gives only a price; where
// it gives both and they disagree beyond their rounding, the total, which is what was paid, with a warning.
// A file with neither (taken at cost 0 when asked) stores 0.
void ReadCost(RowReader& in, const ColumnMap& map, const ImportOptions& options, RawRow& r,
              ImportPlan& plan) {
    double total = 0, price = 0;
    const bool hasTotal =
        map.Has(Field::Cost) && in.Figure(Field::Cost, "cost", total, map.Has(Field::Price));
    const bool hasPrice =
        map.Has(Field::Price) && in.Figure(Field::Price, "price", price, map.Has(Field::Cost));
    if (!in.error.empty()) {
        return;
    }
    r.price = price;
    if (map.perUnitColumn < in.Fields().size()) {
        double perUnit = 0;
        if (ParseNumber(Trim(in.Fields()[map.perUnitColumn]), perUnit, map.decimal) && perUnit > 0) {
            r.perUnit = perUnit;
        }
    }
    if (!map.Has(Field::Cost) && !map.Has(Field::Price)) {
        return;
    }
    // The fuel in the unit the price is per.
    double perPriceUnit = r.volume;
    const Unit priceUnit = map.priceUnit == Unit::None ? r.volumeUnit : map.priceUnit;
    if (priceUnit != r.volumeUnit) {
        perPriceUnit =
            r.volume * LitresPer(r.volumeUnit, options.gallons) / LitresPer(priceUnit, options.gallons);
    }
    const double fromPrice = Round48(perPriceUnit * price);
    if (hasTotal && !IsNearZero(total)) {
        r.cost = total;
        const std::string_view priceText = in.Text(Field::Price), volumeText = in.Text(Field::Fuel),
                               totalText = in.Text(Field::Cost);
        if (hasPrice && !IsNearZero(price)) {
            const double slack = 0.5 * std::pow(10.0, -Decimals(priceText)) * perPriceUnit +
                                 0.5 * std::pow(10.0, -Decimals(volumeText)) * price +
                                 0.5 * std::pow(10.0, -Decimals(totalText)) + 1e-6;
            if (std::fabs(fromPrice - total) > slack) {
                plan.warnings.push_back(
                    "line " + std::to_string(r.line) + ": the price " + Shown(in.FieldAsUtf8(priceText)) +
                    " times the fuel " + Shown(in.FieldAsUtf8(volumeText)) + " is " + NumberText(fromPrice) +
                    ", not the total " + Shown(in.FieldAsUtf8(totalText)) + ", which is stored");
            }
        }
    } else if (hasPrice) {
        r.cost = fromPrice;
        r.costFromPrice = priceUnit == Unit::Litres;
    } else if (!hasTotal) {
        in.error = map.Has(Field::Cost) ? "no cost" : "no price";
    }
}

// The partial, full-tank, missed and fill-up type marks.
void ReadMarks(RowReader& in, const ColumnMap& map, RawRow& r) {
    if (map.Has(Field::Partial)) {
        r.partial = in.Flag(Field::Partial, "partial fill-up");
    }
    if (map.Has(Field::Full)) {
        r.partial = !in.Flag(Field::Full, "full tank");
        if (in.Text(Field::Full).empty() && in.error.empty()) {
            in.error = "no full-tank mark";
        }
    }
    if (map.Has(Field::Missed)) {
        r.missed = in.Flag(Field::Missed, "missed fill-up");
    }
    if (map.Has(Field::FillType) && in.error.empty()) {
        const std::string_view t = in.Text(Field::FillType);
        if (t == "1") {
        } else if (t == "2") {
            r.partial = true;
        } else if (t == "3") {
            r.first = true;
        } else if (t == "0") {
            r.invalid = true;
        } else {
            in.error = "the fill-up type " + Quoted(in.FieldAsUtf8(t)) + " is not 0, 1, 2 or 3";
        }
    }
    if (map.Has(Field::OldFillType) && in.error.empty()) {
        const std::string_view t = in.Text(Field::OldFillType);
        if (t == "0") {
        } else if (t == "1") {
            r.partial = true;
        } else if (t == "2") {
            r.first = true;
        } else {
            in.error = "the fill-up type " + Quoted(in.FieldAsUtf8(t)) + " is not 0, 1 or 2";
        }
    }
}

// A note the log cannot hold as written is stored with its characters replaced, and said: a row is never
// refused for its note.
void NoteReplaced(const RowReader& in, std::string_view written, const std::string& stored,
                  const StoreReplacements& done, int line, ImportPlan& plan) {
    std::vector<std::string> what;
    if (done.unstorable > 0) {
        what.push_back(done.unstorable == 1
                           ? "a character Milebook.dbf cannot store"
                           : std::to_string(done.unstorable) + " characters Milebook.dbf cannot store");
    }
    if (done.controls > 0) {
        what.push_back(done.controls == 1 ? "a control character"
                                          : std::to_string(done.controls) + " control characters");
    }
    plan.warnings.push_back("line " + std::to_string(line) + ": the note " + Quoted(in.FieldAsUtf8(written)) +
                            " holds " + ListText(what) + "; it is stored as " + Quoted(Cp1252ToUtf8(stored)));
}

// The row's currency, where the file has a column for it: a code or sign, and the file's currency.
void ReadCurrency(RowReader& in, const ColumnMap& map, const ImportPlan& plan) {
    if (!in.error.empty() || !map.Has(Field::Currency) || in.Text(Field::Currency).empty()) {
        return;
    }
    const std::string written = in.FieldAsUtf8(in.Text(Field::Currency));
    const std::string code = CurrencyCode(written);
    if (code.empty()) {
        in.error = "the currency " + Quoted(written) + " is not a currency code such as EUR";
    } else if (code != CurrencyCode(plan.currency)) {
        // A log keeps its costs in one currency: a cost in another would be added to them as it is.
        in.error = "the cost is in " + code + ", while the file's costs are in " + plan.currency +
                   ", as on line " + std::to_string(plan.currencyLine) +
                   ": a log keeps one currency; change the row's cost to " + plan.currency +
                   " or leave the row out";
    }
}

// The app's own economy figure, when it is a positive number, and the note as Milebook.dbf stores it.
void ReadEconomyAndNote(RowReader& in, const ColumnMap& map, RawRow& r, ImportPlan& plan) {
    if (map.Has(Field::FuelKind)) {
        const std::string kind = Folded(in.Text(Field::FuelKind));
        r.charge = kind == "electric" || kind == "electricity";
    }
    if (map.Has(Field::Economy)) {
        double economy = 0;
        if (ParseNumber(in.Text(Field::Economy), economy, map.decimal) && economy > 0) {
            r.economy = economy;
        }
    }
    if (in.error.empty() && map.Has(Field::Note)) {
        const std::string_view typed = in.Text(Field::Note);
        // Printable ASCII is the same in both encodings, and so is kept as it is.
        const bool plain = std::all_of(typed.begin(), typed.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
        });
        std::string converted;
        if (!plain) {
            const StoreReplacements done = TextToStore(typed, map.utf8, converted);
            if (done.Any()) {
                NoteReplaced(in, typed, converted, done, r.line, plan);
            }
        }
        const std::string_view stored = plain ? typed : std::string_view(converted);
        if (!stored.empty()) {
            r.noteAt = plan.rows.AddNote(stored);
            r.noteSize = static_cast<uint32_t>(stored.size());
        }
    }
}

} // namespace

bool ReadRawRow(const CsvRow& row, const ColumnMap& map, const ImportOptions& options, RawRow& raw,
                ImportPlan& plan) {
    RowReader in(row, map, plan);
    raw.line = row.line;
    ReadDateAndDistance(in, map, raw);
    ReadFuel(in, map, raw);
    if (in.error.empty() && NeedsGallonKind(raw.volumeUnit) && options.gallons == GallonKind::None) {
        plan.fileError = GallonQuestion;
        plan.question = ImportQuestion::Gallons;
        return false;
    }
    ReadCost(in, map, options, raw, plan);
    ReadCurrency(in, map, plan);
    ReadMarks(in, map, raw);
    ReadEconomyAndNote(in, map, raw, plan);
    if (!in.error.empty()) {
        plan.rowErrors.push_back({row.line, in.error});
        raw.bad = true;
    }
    return true;
}

void SettleCurrencyColumn(const std::vector<const CsvRow*>& rows, const ColumnMap& map, ImportPlan& plan) {
    if (!map.Has(Field::Currency) || !plan.currency.empty()) {
        return;
    }
    const size_t column = map.columnOf[static_cast<size_t>(Field::Currency)];
    std::vector<std::pair<std::string, int>> counts; // each code, its rows, in the order first written
    std::vector<int> firstLines;
    for (const CsvRow* row : rows) {
        const std::string code = column < row->fields.size()
                                     ? CurrencyCode(FieldAsUtf8(map.utf8, Trim(row->fields[column])))
                                     : std::string();
        if (code.empty()) {
            continue;
        }
        auto found =
            std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == code; });
        if (found == counts.end()) {
            counts.emplace_back(code, 1);
            firstLines.push_back(row->line);
        } else {
            ++found->second;
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != counts.end()) {
        plan.currency = most->first;
        plan.currencyLine = firstLines[static_cast<size_t>(most - counts.begin())];
    }
}
