#include "import/fillups.h"

#include "store/calendar.h"
#include "store/cp1252.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double ValueLimit = 9999.99; // the largest figure the entry boxes admit

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DigitsValue(std::string_view digits) {
    int n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
    }
    return n;
}

// Splits "a<sep>b<sep>c" into three parts.
bool SplitInThree(std::string_view s, char sep, std::string_view& a, std::string_view& b,
                  std::string_view& c) {
    const size_t first = s.find(sep);
    if (first == std::string_view::npos) {
        return false;
    }
    const size_t second = s.find(sep, first + 1);
    if (second == std::string_view::npos || s.find(sep, second + 1) != std::string_view::npos) {
        return false;
    }
    a = s.substr(0, first);
    b = s.substr(first + 1, second - first - 1);
    c = s.substr(second + 1);
    return true;
}

int MonthOfName(std::string_view name) {
    if (name.size() < 3) {
        return 0;
    }
    for (int m = 1; m <= 12; ++m) {
        const std::string_view full = MonthFullNames[m];
        if (name.size() > full.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            same = Lower(name[i]) == Lower(full[i]);
        }
        if (same && (name.size() == 3 || name.size() == full.size())) {
            return m;
        }
    }
    return 0;
}

// A two- or four-digit year.
int YearOf(std::string_view digits) {
    if (!AllDigits(digits) || (digits.size() != 2 && digits.size() != 4)) {
        return -1;
    }
    return digits.size() == 2 ? 2000 + DigitsValue(digits) : DigitsValue(digits);
}

int DayOrMonth(std::string_view digits) {
    return AllDigits(digits) && digits.size() <= 2 ? DigitsValue(digits) : -1;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string NumberText(double value) {
    return FixedDigits(12, 2, value, ".");
}

// The date without a time after it ("2024-03-05 08:30", "2024-03-05T08:30:00", "06/06/2021 0:00").
std::string_view DatePart(std::string_view text) {
    std::string_view s = Trim(text);
    const size_t time = s.find(':');
    if (time != std::string_view::npos) {
        const size_t cut = s.find_last_of(" T", time);
        if (cut != std::string_view::npos) {
            s = Trim(s.substr(0, cut));
        }
    }
    return s;
}

// The two leading numbers of an a/b/yyyy or a.b.yyyy date, whose order the column decides.
bool NumericParts(std::string_view s, std::string_view& a, std::string_view& b, std::string_view& c) {
    return (SplitInThree(s, '/', a, b, c) || SplitInThree(s, '.', a, b, c) ||
            SplitInThree(s, '-', a, b, c)) &&
           AllDigits(a) && AllDigits(b) && AllDigits(c);
}

} // namespace

bool ParseImportDate(std::string_view text, DateOrder order, DateWord& date, std::string& reason) {
    const std::string_view whole = Trim(text);
    const std::string_view s = DatePart(whole);
    int day = -1, month = -1, year = -1;
    std::string_view a, b, c;
    if (AllDigits(s) && s.size() == 6) {
        // DDMMYY, the form the entry boxes take.
        day = DigitsValue(s.substr(0, 2));
        month = DigitsValue(s.substr(2, 2));
        year = 2000 + DigitsValue(s.substr(4, 2));
    } else if (NumericParts(s, a, b, c) && a.size() == 4) {
        year = DigitsValue(a);
        month = DayOrMonth(b);
        day = DayOrMonth(c);
    } else if (NumericParts(s, a, b, c)) {
        const int first = DayOrMonth(a);
        const int second = DayOrMonth(b);
        year = YearOf(c);
        if (first >= 0 && second >= 0 && first != second && order != DateOrder::Dmy &&
            order != DateOrder::Mdy) {
            reason = "the date " + Quoted(whole) + " reads two ways: say which with --date-order dmy or mdy";
            return false;
        }
        day = order == DateOrder::Mdy ? second : first;
        month = order == DateOrder::Mdy ? first : second;
    } else if (SplitInThree(s, '-', a, b, c) || SplitInThree(s, ' ', a, b, c)) {
        day = DayOrMonth(a);
        month = MonthOfName(b);
        month = month == 0 ? -1 : month;
        year = YearOf(c);
    }
    if (day < 0 || month < 0 || year < 0) {
        reason = whole.empty() ? "no date" : "the date " + Quoted(whole) + " is not in a form Milebook reads";
        return false;
    }
    if (!IsCalendarDay(year, month, day)) {
        reason = "the date " + Quoted(whole) + " does not exist";
        return false;
    }
    if (year < 1980 || year > 2107) {
        reason = "the date " + Quoted(whole) + " lies outside 1980 to 2107";
        return false;
    }
    date = PackDate(year, month, day);
    return true;
}

DateOrderProof ProveDateOrder(const std::vector<const CsvRow*>& rows, size_t column) {
    DateOrderProof proof;
    int dayLine = 0, monthLine = 0;
    bool yearFirst = false;
    for (const CsvRow* row : rows) {
        if (column >= row->fields.size()) {
            continue;
        }
        std::string_view a, b, c;
        if (!NumericParts(DatePart(row->fields[column]), a, b, c)) {
            continue;
        }
        if (a.size() == 4) {
            yearFirst = true;
            continue;
        }
        const int first = DayOrMonth(a);
        const int second = DayOrMonth(b);
        if (first < 0 || second < 0) {
            continue;
        }
        if (first > 12 && second <= 12 && dayLine == 0) {
            dayLine = row->line;
        } else if (second > 12 && first <= 12 && monthLine == 0) {
            monthLine = row->line;
        } else if (first <= 12 && second <= 12 && first != second) {
            proof.needed = true;
        }
    }
    if (dayLine != 0 && monthLine != 0) {
        proof.error = "the dates are day first on line " + std::to_string(dayLine) +
                      " but month first on line " + std::to_string(monthLine);
    } else if (dayLine != 0) {
        proof.order = DateOrder::Dmy;
    } else if (monthLine != 0) {
        proof.order = DateOrder::Mdy;
    } else if (!proof.needed) {
        proof.order = yearFirst ? DateOrder::Ymd : DateOrder::Dmy; // no date reads two ways
    }
    return proof;
}

namespace {

// One row as the file gives it, in the file's units.
struct RawRow {
    int line = 0;
    DateWord date = 0;
    double reading = 0; // odometer
    bool hasReading = false;
    double distance = 0; // distance column, or worked out from the readings
    double volume = 0;   // in `volumeUnit`
    Unit distanceUnit = Unit::None;
    Unit volumeUnit = Unit::None;
    double cost = 0;
    bool costFromPrice = false;
    double price = 0;
    bool hasPrice = false;
    std::string note; // as stored: Windows-1252, at most 60 characters
    bool partial = false;
    bool missed = false;
    bool first = false;   // the file marks it as the first fill-up
    bool invalid = false; // the file marks it invalid
    double economy = 0;   // 0: none given
    bool bad = false;     // an error was reported for it
};

int Decimals(std::string_view text) {
    const size_t point = text.find_first_of(".,");
    return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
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

bool NeedsGallonKind(Unit unit) {
    return unit == Unit::Gallons;
}

const char* GallonQuestion = "the fuel is in gallons: say which with --gallons uk or --gallons us";

// A partial run of rows and the full row that ends it: one record. `kept[first]` to `kept[last]`.
struct Group {
    size_t first = 0, last = 0; // into `kept`; the last is the full row unless `trailing`
    bool trailing = false;      // partial rows with no full one after them
};

} // namespace

void ReadFillUps(const std::vector<const CsvRow*>& rows, const ColumnMap& map, const ImportOptions& options,
                 ImportPlan& plan) {
    const bool odometer = !map.Has(Field::Distance) && map.Has(Field::Odometer);
    // With both a distance and an odometer, the first fill-up may give only the starting reading.
    const bool bothColumns = map.Has(Field::Distance) && map.Has(Field::Odometer);
    auto shown = [&map](std::string_view field) {
        return map.utf8 ? std::string(field) : Cp1252ToUtf8(field);
    };

    // Each row's figures, every row checked, the first included.
    std::vector<RawRow> raw;
    raw.reserve(rows.size());
    for (const CsvRow* rowPtr : rows) {
        const CsvRow& row = *rowPtr;
        RawRow r;
        r.line = row.line;
        std::string error;
        auto text = [&](Field f) -> std::string_view {
            const auto it = map.at.find(f);
            return it == map.at.end() || it->second >= row.fields.size() ? std::string_view()
                                                                         : Trim(row.fields[it->second]);
        };
        // A figure of the row, on the Real48 grid; false (with the row's error) when it is missing, not a
        // number or negative. An empty optional field is zero.
        auto figure = [&](Field f, const char* name, double& value, bool optional = false) {
            if (!error.empty()) {
                return false;
            }
            const std::string_view t = text(f);
            if (t.empty()) {
                if (!optional) {
                    error = std::string("no ") + name;
                }
                value = 0;
                return false;
            }
            double parsed = 0;
            if (!ParseNumber(t, parsed, map.decimal)) {
                error = std::string("the ") + name + " " + Quoted(shown(t)) + " is not a number";
                return false;
            }
            if (parsed < 0) {
                error = std::string("the ") + name + " " + Quoted(shown(t)) + " is negative";
                return false;
            }
            value = Round48(parsed);
            return true;
        };
        auto flag = [&](Field f, const char* name) {
            const std::string t = Folded(text(f));
            if (t.empty() || t == "0" || t == "false" || t == "no" || t == "n") {
                return false;
            }
            if (t == "1" || t == "true" || t == "yes" || t == "y") {
                return true;
            }
            if (error.empty()) {
                error = std::string("the ") + name + " mark " + Quoted(shown(text(f))) + " is not yes or no";
            }
            return false;
        };

        // The reading first, so that a row with another fault still gives the next row its distance.
        if (map.Has(Field::Odometer)) {
            r.hasReading = figure(Field::Odometer, "odometer reading", r.reading, !odometer);
        }
        std::string dateError;
        if (!ParseImportDate(text(Field::Date), map.order, r.date, dateError) && error.empty()) {
            error = dateError;
        }
        if (map.Has(Field::Distance)) {
            figure(Field::Distance, "distance", r.distance, bothColumns);
        }
        r.distanceUnit = map.distance;
        if (map.Has(Field::DistanceUnit) && error.empty()) {
            const std::optional<Unit> u = UnitOfWord(text(Field::DistanceUnit));
            if (!u || (*u != Unit::Miles && *u != Unit::Km)) {
                error = "the distance unit " + Quoted(shown(text(Field::DistanceUnit))) +
                        " is not one Milebook knows";
            } else {
                r.distanceUnit = *u;
            }
        }
        const char* fuelName = map.volume == Unit::Litres ? "litres"
                               : map.volume == Unit::None ? "fuel"
                                                          : "gallons";
        figure(Field::Fuel, fuelName, r.volume);
        r.volumeUnit = map.volume;
        if (map.Has(Field::VolumeUnit) && error.empty()) {
            const std::optional<Unit> u = UnitOfWord(text(Field::VolumeUnit));
            if (!u || *u == Unit::Miles || *u == Unit::Km) {
                error = "the volume unit " + Quoted(shown(text(Field::VolumeUnit))) +
                        " is not one Milebook knows";
            } else {
                r.volumeUnit = *u;
            }
        }
        if (error.empty() && NeedsGallonKind(r.volumeUnit) && options.gallons == GallonKind::None) {
            plan.fileError = GallonQuestion;
            plan.question = ImportQuestion::Gallons;
            return;
        }
        // The cost: the total where the file gives one; a price times the fuel where it gives only a price;
        // where it gives both they must agree within their rounding.
        double total = 0;
        const bool hasTotal =
            map.Has(Field::Cost) && figure(Field::Cost, "cost", total, map.Has(Field::Price));
        if (map.Has(Field::Price)) {
            r.hasPrice = figure(Field::Price, "price", r.price, map.Has(Field::Cost));
        }
        if (error.empty()) {
            // The fuel in the unit the price is per.
            double perPriceUnit = r.volume;
            const Unit priceUnit = map.priceUnit == Unit::None ? r.volumeUnit : map.priceUnit;
            if (priceUnit != r.volumeUnit) {
                perPriceUnit = r.volume * LitresPer(r.volumeUnit, options.gallons) /
                               LitresPer(priceUnit, options.gallons);
            }
            const double fromPrice = Round48(perPriceUnit * r.price);
            if (hasTotal && !IsNearZero(total)) {
                r.cost = total;
                const std::string_view priceText = text(Field::Price), volumeText = text(Field::Fuel),
                                       totalText = text(Field::Cost);
                const double slack = 0.5 * std::pow(10.0, -Decimals(priceText)) * perPriceUnit +
                                     0.5 * std::pow(10.0, -Decimals(volumeText)) * r.price +
                                     0.5 * std::pow(10.0, -Decimals(totalText)) + 1e-6;
                if (r.hasPrice && !IsNearZero(r.price) && std::fabs(fromPrice - total) > slack) {
                    error = "the price " + shown(priceText) + " times the fuel " + shown(volumeText) +
                            " is " + NumberText(fromPrice) + ", not the total " + shown(totalText);
                }
            } else if (r.hasPrice) {
                r.cost = fromPrice;
                r.costFromPrice = priceUnit == Unit::Litres;
            } else if (!map.Has(Field::Cost) || !hasTotal) {
                error = map.Has(Field::Cost) ? "no cost" : "no price";
            }
        }
        if (map.Has(Field::Partial)) {
            r.partial = flag(Field::Partial, "partial fill-up");
        }
        if (map.Has(Field::Full)) {
            r.partial = !flag(Field::Full, "full tank");
            if (text(Field::Full).empty() && error.empty()) {
                error = "no full-tank mark";
            }
        }
        if (map.Has(Field::Missed)) {
            r.missed = flag(Field::Missed, "missed fill-up");
        }
        if (map.Has(Field::FillType) && error.empty()) {
            const std::string_view t = text(Field::FillType);
            if (t == "1") {
            } else if (t == "2") {
                r.partial = true;
            } else if (t == "3") {
                r.first = true;
            } else if (t == "0") {
                r.invalid = true;
            } else {
                error = "the fill-up type " + Quoted(shown(t)) + " is not 0, 1, 2 or 3";
            }
        }
        if (map.Has(Field::Economy)) {
            double economy = 0;
            if (ParseNumber(text(Field::Economy), economy, map.decimal) && economy > 0) {
                r.economy = economy;
            }
        }
        if (error.empty() && map.Has(Field::Note)) {
            const std::string_view typed = text(Field::Note);
            if (map.utf8 ? !Utf8ToCp1252(typed, r.note) : (r.note = std::string(typed), false)) {
                error = "the note " + Quoted(typed) + " holds a character that Milebook.dbf cannot store";
            }
        }
        if (!error.empty()) {
            plan.rowErrors.push_back({row.line, error});
            r.bad = true;
        }
        raw.push_back(std::move(r));
    }

    // A newest-first file is read from its end, so that its rows come in date order.
    if (raw.size() > 1 && raw.front().date > raw.back().date) {
        std::reverse(raw.begin(), raw.end());
    }

    // Distances: from the readings in an odometer file, whose first row gives only the starting reading.
    std::optional<double> lastReading;
    std::vector<size_t> kept; // into raw: the rows that become fill-ups
    kept.reserve(raw.size());
    Unit distanceUnit = map.Has(Field::DistanceUnit) ? Unit::None : map.distance;
    int distanceUnitLine = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        RawRow& r = raw[i];
        if (!r.bad && r.distanceUnit != Unit::None) {
            if (distanceUnit == Unit::None) {
                distanceUnit = r.distanceUnit;
                distanceUnitLine = r.line;
            } else if (distanceUnit != r.distanceUnit) {
                plan.fileError = "the distances are in one unit on line " + std::to_string(distanceUnitLine) +
                                 " and in another on line " + std::to_string(r.line);
                return;
            }
        }
        const bool start = i == 0 && (odometer || r.first || (bothColumns && IsNearZero(r.distance)));
        if (odometer && r.hasReading) {
            if (lastReading && r.reading < *lastReading) {
                if (!r.bad) {
                    plan.rowErrors.push_back({r.line, "the odometer reading " + NumberText(r.reading) +
                                                          " goes back from " + NumberText(*lastReading)});
                }
                r.bad = true;
            } else if (lastReading) {
                r.distance = Round48(r.reading - *lastReading);
            }
            lastReading = r.reading;
        }
        if (start) {
            plan.startLine = r.line;
            continue;
        }
        if (r.first) {
            r.missed = true; // a first fill-up in the middle starts the economy afresh
        }
        if (!r.bad && IsNearZero(r.volume)) {
            plan.rowErrors.push_back({r.line, "the fuel is zero"});
            r.bad = true;
        }
        if (!r.bad) {
            kept.push_back(i);
        }
    }

    // Partial fill-ups go with the full one after them.
    std::vector<Group> groups;
    groups.reserve(kept.size());
    size_t groupStart = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        if (!raw[kept[k]].partial) {
            groups.push_back({groupStart, k, false});
            groupStart = k + 1;
        }
    }
    if (groupStart < kept.size()) {
        groups.push_back({groupStart, kept.size() - 1, true});
    }

    // Units that only the app's economy column can prove.
    Unit volumeUnit = map.volume;
    const bool perRowVolume = map.Has(Field::VolumeUnit);
    if ((distanceUnit == Unit::None || (volumeUnit == Unit::None && !perRowVolume)) &&
        plan.rowErrors.empty()) {
        std::vector<const EconomyUnits*> fits;
        for (const EconomyUnits& u : map.economyUnits) {
            if ((distanceUnit != Unit::None && u.distance != distanceUnit) ||
                (volumeUnit != Unit::None && u.volume != volumeUnit)) {
                continue;
            }
            int checked = 0;
            bool fit = true;
            for (const Group& g : groups) {
                const RawRow& last = raw[kept[g.last]];
                if (g.trailing || last.economy <= 0 || last.missed || last.invalid) {
                    continue;
                }
                double distance = 0, volume = 0;
                for (size_t k = g.first; k <= g.last; ++k) {
                    distance += raw[kept[k]].distance;
                    volume += raw[kept[k]].volume;
                }
                if (distance <= 0 || volume <= 0) {
                    continue;
                }
                const double expected = u.per100 ? 100 * volume / distance : u.factor * distance / volume;
                fit = fit && std::fabs(expected - last.economy) <= 0.02 * expected + 0.01;
                ++checked;
            }
            if (fit && checked > 0) {
                fits.push_back(&u);
            }
        }
        if (fits.size() != 1) {
            plan.fileError =
                "the file does not say whether its distances are miles or km and its fuel litres or "
                "gallons, and its economy column does not prove it: name the columns with --column "
                "NAME=FIELD (FIELD odometer, odometer-km, distance, km, litres or gallons)";
            plan.question = ImportQuestion::Columns;
            return;
        }
        distanceUnit = fits.front()->distance;
        volumeUnit = fits.front()->volume;
        if (NeedsGallonKind(volumeUnit) && options.gallons == GallonKind::None) {
            plan.fileError = GallonQuestion;
            plan.question = ImportQuestion::Gallons;
            return;
        }
    }
    if (distanceUnit == Unit::None || (volumeUnit == Unit::None && !perRowVolume)) {
        return; // rows with errors left the units unproved; the plan is refused for those errors
    }

    const double limit = Round48(ValueLimit);
    plan.rows.reserve(groups.size());
    plan.rowLines.reserve(groups.size());
    for (const Group& g : groups) {
        const RawRow& last = raw[kept[g.last]];
        double distance = 0, litres = 0, cost = 0;
        bool missed = false, invalid = false;
        std::string notes;
        for (size_t k = g.first; k <= g.last; ++k) {
            const RawRow& r = raw[kept[k]];
            const Unit unit = r.volumeUnit == Unit::None ? volumeUnit : r.volumeUnit;
            distance = Round48(distance + r.distance);
            litres = Round48(litres + (unit == Unit::Litres
                                           ? r.volume
                                           : Round48(r.volume * LitresPer(unit, options.gallons))));
            cost = Round48(cost + r.cost);
            missed = missed || r.missed;
            invalid = invalid || r.invalid;
            if (!r.note.empty()) {
                notes += (notes.empty() ? "" : "; ") + r.note;
            }
        }
        std::string error;
        if (IsNearZero(distance)) {
            error = "the distance is zero";
        } else if (distance > limit) {
            error = "the distance " + NumberText(distance) + " is over 9999.99";
        } else if (litres > limit) {
            error = "the fuel " + NumberText(litres) + " is over 9999.99";
        } else if (cost > limit) {
            error = "the cost " + NumberText(cost) + " is over 9999.99";
        }
        if (!error.empty()) {
            plan.rowErrors.push_back({last.line, error});
            continue;
        }
        const int rowsInGroup = static_cast<int>(g.last - g.first + 1);
        const int partials = rowsInGroup - (g.trailing ? 0 : 1);
        std::string why;
        if (g.trailing) {
            why = partials == 1 ? "Invalid: a partial fill-up with no full one after it"
                                : "Invalid: " + std::to_string(partials) +
                                      " partial fill-ups with no full one after them";
        } else if (missed || invalid) {
            why = std::string(partials > 0 ? "Holds " + std::to_string(partials) + " partial; " : "") +
                  (missed ? "Invalid: a fill-up before was not logged" : "Invalid: so marked in the file");
        } else if (partials > 0) {
            why = "Holds " + std::to_string(partials) + " partial fill-up" + (partials == 1 ? "" : "s");
        }
        TripRecord record;
        record.SetDistance(distance);
        record.SetDistUnit(distanceUnit == Unit::Km ? 1 : 0);
        record.SetFuelLitres(litres);
        record.SetFuelCost(cost);
        record.SetCostMode(rowsInGroup == 1 && last.costFromPrice ? 1 : 0);
        record.SetEntryDate(last.date);
        const bool marked = g.trailing || missed || invalid;
        record.SetInvalidFlag(marked ? 1 : 0);
        if (notes.size() > TripRecord::NoteCapacity) {
            plan.warnings.push_back("line " + std::to_string(last.line) +
                                    ": the note is cut to 60 characters");
            notes.resize(TripRecord::NoteCapacity);
        }
        if (why.empty()) {
            record.SetNote(1, notes);
        } else {
            record.SetNote(1, why);
            record.SetNote(2, notes);
        }
        plan.mergedPartials += g.trailing ? 0 : partials;
        plan.markedInvalid += marked ? 1 : 0;
        plan.rows.push_back(record);
        plan.rowLines.push_back(last.line);
    }
}
