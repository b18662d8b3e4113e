#include "import/csvread.h"
#include "import/fillups.h"
#include "import/importcore.h"
#include "import/layouts.h"

#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The first data row's value in the column `column` of the section `section` ("section|column"), or
// nothing: a file's metadata, such as its date format or its vehicle's name.
std::optional<std::string> Lookup(const CsvFile& file, std::string_view at) {
    const size_t bar = at.find('|');
    if (bar == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string section = TitleKey(at.substr(0, bar));
    const std::string column(at.substr(bar + 1));
    for (const CsvSection& s : file.sections) {
        if (s.title.empty() || TitleKey(s.title) != section || s.rows.size() < 2) {
            continue;
        }
        const std::vector<std::string>& header = s.rows.front().fields;
        for (size_t i = 0; i < header.size(); ++i) {
            if (NamesHeader(column.c_str(), header[i]) && i < s.rows[1].fields.size()) {
                return std::string(Trim(s.rows[1].fields[i]));
            }
        }
    }
    return std::nullopt;
}

// The order of a date format such as "M/d/yyyy", "dd.MM.yyyy" or "yyyy-MM-dd".
DateOrder OrderOfFormat(std::string_view format) {
    for (char c : format) {
        if (c == 'd' || c == 'D') {
            return DateOrder::Dmy;
        }
        if (c == 'M') {
            return DateOrder::Mdy;
        }
        if (c == 'y' || c == 'Y') {
            return DateOrder::Ymd;
        }
    }
    return DateOrder::Unknown;
}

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

std::string ListText(const std::vector<std::string>& items) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return list;
}

double MpgOf(const TripRecord& r) {
    return DistanceInMiles(r.Distance(), r.DistUnit()) / (r.FuelLitres() * GallonsPerLitre);
}

// The rows whose economy lies beyond three times or a third of the median of the valid rows.
void FindOutliers(ImportPlan& plan) {
    std::vector<double> mpgs;
    for (const TripRecord& r : plan.rows) {
        if (r.InvalidFlag() == 0) {
            mpgs.push_back(MpgOf(r));
        }
    }
    if (mpgs.size() < 3) {
        return;
    }
    std::sort(mpgs.begin(), mpgs.end());
    const size_t mid = mpgs.size() / 2;
    plan.medianMpg = mpgs.size() % 2 == 1 ? mpgs[mid] : (mpgs[mid - 1] + mpgs[mid]) / 2;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const double mpg = MpgOf(plan.rows[i]);
        if (plan.rows[i].InvalidFlag() == 0 && (mpg > 3 * plan.medianMpg || mpg < plan.medianMpg / 3)) {
            plan.outliers.push_back({plan.rowLines[i], mpg});
        }
    }
}

} // namespace

ImportPlan PlanImport(std::string_view bytes, const ImportOptions& options) {
    ImportPlan plan;
    CsvFile file;
    if (!ReadCsvFile(bytes, file, plan.fileError)) {
        return plan;
    }
    // Texts for messages are UTF-8; texts for the database Windows-1252.
    auto shown = [&file](std::string_view field) {
        return file.utf8 ? std::string(field) : Cp1252ToUtf8(field);
    };

    // The layout, recognised by its fill-up section and its key columns.
    const Layout* layout = nullptr;
    const CsvSection* table = nullptr;
    for (const Layout& l : KnownLayouts()) {
        for (const CsvSection& s : file.sections) {
            const bool sectionFits = *l.section == '\0' ? s.title.empty() : TitleKey(s.title) == l.section;
            if (!sectionFits || s.rows.empty()) {
                continue;
            }
            const std::vector<std::string>& header = s.rows.front().fields;
            const bool all = std::all_of(l.columns.begin(), l.columns.end(), [&](const LayoutColumn& c) {
                return !c.key || std::any_of(header.begin(), header.end(),
                                             [&](const std::string& h) { return NamesHeader(c.names, h); });
            });
            if (all) {
                layout = &l;
                table = &s;
                break;
            }
        }
        if (layout != nullptr) {
            break;
        }
    }
    if (table == nullptr) {
        // The untitled part, or else the first section whose header names a date column.
        for (const CsvSection& s : file.sections) {
            if (s.rows.empty()) {
                continue;
            }
            const std::vector<std::string>& header = s.rows.front().fields;
            const bool dated = std::any_of(header.begin(), header.end(), [](const std::string& h) {
                const std::optional<GuessedField> g = CommonField(h);
                return g && g->field == Field::Date;
            });
            DateWord probe = 0;
            std::string ignored;
            if (s.title.empty() || dated || ParseImportDate(header.front(), DateOrder::Dmy, probe, ignored)) {
                table = &s;
                break;
            }
        }
    }
    if (table == nullptr) {
        plan.fileError = "no section of the file has a header line with a date column";
        return plan;
    }
    for (const CsvSection& s : file.sections) {
        if (&s != table && !s.title.empty()) {
            plan.ignoredSections.push_back(shown(s.title));
        }
    }
    if (layout != nullptr) {
        plan.layout = layout->name;
        if (*layout->vehicleAt != '\0') {
            plan.vehicle = shown(Lookup(file, layout->vehicleAt).value_or(""));
        }
    }

    const std::vector<std::string>& first = table->rows.front().fields;
    std::vector<std::optional<GuessedField>> chosen(first.size());
    std::vector<bool> byName(first.size(), false); // taken by its name alone, so its values are checked
    size_t firstData = 1;
    DateWord probe = 0;
    std::string probeReason;
    if (layout == nullptr && ParseImportDate(first.front(), DateOrder::Dmy, probe, probeReason)) {
        // No header: our own export, Date,Miles,Litres,Fcost,MPG.
        if (first.size() != 5 && first.size() != 4) {
            plan.fileError =
                "the first line names no columns, and its rows are not those of a Milebook export "
                "(date, miles, litres, cost, MPG)";
            return plan;
        }
        plan.layout = "Milebook";
        chosen = {GuessedField{Field::Date}, GuessedField{Field::Distance, Unit::Miles},
                  GuessedField{Field::Fuel, Unit::Litres}, GuessedField{Field::Cost}};
        chosen.resize(first.size(), GuessedField{Field::Economy});
        firstData = 0;
    } else {
        for (size_t i = 0; i < first.size(); ++i) {
            if (layout != nullptr) {
                for (const LayoutColumn& c : layout->columns) {
                    if (NamesHeader(c.names, first[i])) {
                        chosen[i] = GuessedField{c.field, c.unit};
                        break;
                    }
                }
            } else {
                chosen[i] = CommonField(first[i]);
                byName[i] = chosen[i].has_value();
            }
        }
        for (const std::string& mapping : options.columns) {
            const size_t eq = mapping.rfind('=');
            const std::optional<GuessedField> field =
                eq == std::string::npos ? std::nullopt : OptionField(mapping.substr(eq + 1));
            if (!field) {
                plan.fileError =
                    "--column " + mapping + ": give NAME=FIELD, where FIELD is one of " + ImportFieldNames;
                return plan;
            }
            const std::string name = NormalName(mapping.substr(0, eq));
            bool found = false;
            for (size_t i = 0; i < first.size(); ++i) {
                if (NormalName(shown(first[i])) == name) {
                    chosen[i] = field;
                    byName[i] = false;
                    found = true;
                }
            }
            if (!found) {
                plan.fileError = "--column " + mapping + ": the header line has no column named " +
                                 Quoted(mapping.substr(0, eq));
                return plan;
            }
        }
    }
    std::vector<const CsvRow*> rows;
    rows.reserve(table->rows.size());
    for (size_t r = firstData; r < table->rows.size(); ++r) {
        rows.push_back(&table->rows[r]);
    }

    ColumnMap map;
    map.utf8 = file.utf8;
    map.decimal = DecimalCommaOf(file.separator);
    if (layout != nullptr) {
        map.economyUnits = layout->economyUnits;
    }
    for (size_t i = 0; i < first.size(); ++i) {
        plan.header.push_back(shown(Trim(first[i])));
        plan.guess.push_back(chosen[i] ? OptionFieldName(chosen[i]->field, chosen[i]->unit) : "ignore");
    }
    std::vector<std::string> notAmounts;
    for (size_t i = 0; i < first.size(); ++i) {
        const std::string name = shown(Trim(first[i]));
        if (chosen[i] && chosen[i]->field == Field::Economy && layout == nullptr) {
            continue; // worked out from the other columns, as our export writes it
        }
        if (chosen[i] && byName[i] && IsAmount(chosen[i]->field)) {
            // A name alone does not make a column of words an amount; a column of amounts with a slip in
            // one row is an amount, and that row an error.
            auto isWord = [](std::string_view t) {
                return std::none_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
            };
            bool any = false, words = true;
            for (const CsvRow* row : rows) {
                const std::string_view t = i < row->fields.size() ? Trim(row->fields[i]) : std::string_view();
                any = any || !t.empty();
                words = words && (t.empty() || isWord(t));
            }
            words = words && any;
            if (words) {
                notAmounts.push_back(Quoted(name) + " holds words, not " + FieldWord(chosen[i]->field));
                chosen[i].reset();
            }
        }
        if (!chosen[i] || chosen[i]->field == Field::Ignore || map.Has(chosen[i]->field)) {
            plan.ignoredColumns.push_back(name);
            continue;
        }
        map.at[chosen[i]->field] = i;
        switch (chosen[i]->field) {
        case Field::Distance:
            map.distance = chosen[i]->unit;
            break;
        case Field::Odometer:
            if (map.distance == Unit::None) {
                map.distance = chosen[i]->unit;
            }
            break;
        case Field::Fuel:
            map.volume = chosen[i]->unit;
            break;
        case Field::Price:
            map.priceUnit = chosen[i]->unit;
            break;
        default:
            break;
        }
    }
    // A file of no known layout has one source for its distance: the distance before an odometer.
    if (layout == nullptr && map.Has(Field::Distance) && map.Has(Field::Odometer)) {
        plan.ignoredColumns.push_back(shown(Trim(first[map.at[Field::Odometer]])));
        map.at.erase(Field::Odometer);
    }
    if (map.Has(Field::Distance)) {
        map.distance = chosen[map.at[Field::Distance]]->unit;
    }
    if (map.Has(Field::DistanceUnit)) {
        map.distance = Unit::None;
    }
    if (map.volume == Unit::None && map.priceUnit != Unit::None) {
        map.volume = map.priceUnit; // "Price / l" says what the fuel is in
    }
    for (const std::string& n : notAmounts) {
        plan.warnings.push_back("column " + n);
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
    if (!map.Has(Field::Cost) && !map.Has(Field::Price)) {
        missing.push_back("a total cost or price per litre");
    }
    if (!missing.empty()) {
        plan.fileError = "the header line names no column for " + ListText(missing) +
                         (notAmounts.empty() ? "" : " (" + ListText(notAmounts) + ")") +
                         " (--column NAME=FIELD names one; FIELD is one of " + ImportFieldNames + ")";
        plan.question = ImportQuestion::Columns;
        return plan;
    }
    if (map.priceUnit == Unit::Gallons && options.gallons == GallonKind::None) {
        plan.fileError = "the price is per gallon: say which with --gallons uk or --gallons us";
        plan.question = ImportQuestion::Gallons;
        return plan;
    }

    // One vehicle's rows.
    if (map.Has(Field::Vehicle)) {
        const size_t at = map.at[Field::Vehicle];
        auto nameOf = [&](const CsvRow* row) {
            return at < row->fields.size() ? std::string(Trim(row->fields[at])) : std::string();
        };
        for (const CsvRow* row : rows) {
            const std::string name = shown(nameOf(row));
            auto it = std::find_if(plan.vehicles.begin(), plan.vehicles.end(),
                                   [&](const auto& v) { return v.first == name; });
            if (it == plan.vehicles.end()) {
                plan.vehicles.push_back({name, 1});
            } else {
                ++it->second;
            }
        }
        std::vector<std::string> list;
        for (const auto& [name, count] : plan.vehicles) {
            list.push_back(Quoted(name) + " (" + std::to_string(count) + (count == 1 ? " row)" : " rows)"));
        }
        if (!options.vehicle.empty()) {
            const auto it = std::find_if(plan.vehicles.begin(), plan.vehicles.end(), [&](const auto& v) {
                return Folded(v.first) == Folded(options.vehicle);
            });
            if (it == plan.vehicles.end()) {
                plan.fileError = "the file holds no vehicle named " + Quoted(options.vehicle) +
                                 "; it holds " + ListText(list);
                return plan;
            }
            plan.vehicle = it->first;
            std::erase_if(rows, [&](const CsvRow* row) { return shown(nameOf(row)) != plan.vehicle; });
        } else if (plan.vehicles.size() > 1) {
            plan.fileError = "the file holds " + std::to_string(plan.vehicles.size()) + " vehicles, " +
                             ListText(list) + ": choose one with --vehicle NAME";
            plan.question = ImportQuestion::Vehicle;
            return plan;
        } else if (!plan.vehicles.empty()) {
            plan.vehicle = plan.vehicles.front().first;
        }
    } else if (!options.vehicle.empty()) {
        plan.fileError = "--vehicle " + options.vehicle + ": the file names no vehicles";
        return plan;
    }

    // The date order: as asked, else as the layout or the file's metadata says, else as the column proves.
    map.order = options.dateOrder;
    if (map.order == DateOrder::Unknown && layout != nullptr) {
        map.order = layout->dateOrder;
        if (map.order == DateOrder::Unknown && *layout->dateFormatAt != '\0') {
            map.order = OrderOfFormat(Lookup(file, layout->dateFormatAt).value_or(""));
        }
    }
    if (map.order == DateOrder::Unknown) {
        const DateOrderProof proof = ProveDateOrder(rows, map.at[Field::Date]);
        if (!proof.error.empty()) {
            plan.fileError = proof.error + ": say which with --date-order dmy|mdy|ymd";
            plan.question = ImportQuestion::DateOrder;
            return plan;
        }
        if (proof.order == DateOrder::Unknown) {
            plan.fileError = "no date shows whether the dates are day first or month first: say which with "
                             "--date-order dmy|mdy|ymd";
            plan.question = ImportQuestion::DateOrder;
            return plan;
        }
        map.order = proof.order;
    }

    ReadFillUps(rows, map, options, plan);
    if (!plan.fileError.empty()) {
        return plan;
    }
    std::stable_sort(plan.rowErrors.begin(), plan.rowErrors.end(),
                     [](const ImportRowError& a, const ImportRowError& b) { return a.line < b.line; });
    if (plan.rows.empty() && plan.rowErrors.empty()) {
        plan.fileError = "the file holds no rows to import";
    }
    FindOutliers(plan);
    return plan;
}

namespace {

// A record as our export writes it: its date and the hundredths of its miles, litres and cost.
using RecordKey = std::tuple<DateWord, std::string, std::string, std::string>;

RecordKey KeyOf(const TripRecord& r) {
    return {r.EntryDate(), FixedDigits(8, 2, DistanceInMiles(r.Distance(), r.DistUnit()), "."),
            FixedDigits(8, 2, r.FuelLitres(), "."), FixedDigits(8, 2, r.FuelCost(), ".")};
}

} // namespace

void SkipDuplicates(ImportPlan& plan, const std::vector<TripRecord>& stored) {
    // The keys are exact decimal texts and dear to make: only records and rows that share a date with
    // the other side can be equal, so only theirs are made.
    std::set<DateWord> rowDates;
    for (const TripRecord& r : plan.rows) {
        rowDates.insert(r.EntryDate());
    }
    std::set<DateWord> storedDates;
    std::set<RecordKey> keys;
    for (const TripRecord& r : stored) {
        if (rowDates.count(r.EntryDate()) != 0) {
            storedDates.insert(r.EntryDate());
            keys.insert(KeyOf(r));
        }
    }
    std::vector<TripRecord> rows;
    std::vector<int> lines;
    rows.reserve(plan.rows.size());
    lines.reserve(plan.rows.size());
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        if (storedDates.count(plan.rows[i].EntryDate()) != 0 && keys.count(KeyOf(plan.rows[i])) != 0) {
            ++plan.duplicates;
            continue;
        }
        rows.push_back(plan.rows[i]);
        lines.push_back(plan.rowLines[i]);
    }
    plan.rows = std::move(rows);
    plan.rowLines = std::move(lines);
    plan.existingRecords = static_cast<long long>(stored.size());
    plan.lastStoredDate = stored.empty() ? 0 : stored.back().EntryDate();
    plan.tooMany = plan.existingRecords + 1 + static_cast<long long>(plan.rows.size()) > MaxRecordCount;
}

std::string ImportSummary(const ImportPlan& plan, int maxProblems, const SummaryNumbers& numbers) {
    if (!plan.fileError.empty()) {
        return "The file cannot be imported: " + plan.fileError + ".\n";
    }
    auto figure = [&numbers](double value) {
        const std::string plain = FixedDigits(12, 2, value, numbers.decimal);
        size_t end = 0;
        while (end < plain.size() && plain[end] >= '0' && plain[end] <= '9') {
            ++end;
        }
        std::string out;
        for (size_t i = 0; i < end; ++i) {
            if (i > 0 && (end - i) % 3 == 0) {
                out += numbers.group;
            }
            out += plain[i];
        }
        return out + plain.substr(end);
    };
    std::string out;
    out += "Rows to add: " + std::to_string(plan.rows.size()) + "\n";
    out += "Duplicates skipped: " + std::to_string(plan.duplicates) + "\n";
    out += "Layout: " + (plan.layout.empty() ? std::string("columns matched by their names") : plan.layout) +
           "\n";
    if (!plan.vehicle.empty()) {
        out += "Vehicle: " + plan.vehicle + "\n";
    }
    if (plan.mergedPartials > 0) {
        out +=
            "Partial fill-ups merged into the next full one: " + std::to_string(plan.mergedPartials) + "\n";
    }
    if (plan.markedInvalid > 0) {
        out += "Rows stored marked Invalid: " + std::to_string(plan.markedInvalid) + "\n";
    }
    if (plan.startLine > 0) {
        out += "Starting reading: line " + std::to_string(plan.startLine) + " (its fuel is not added)\n";
    }
    if (!plan.rows.empty()) {
        DateWord firstDate = 0xFFFF, lastDate = 0;
        double miles = 0, litres = 0, cost = 0;
        double mpgLow = 0, mpgHigh = 0, priceLow = 0, priceHigh = 0;
        bool mpgSeen = false, priceSeen = false;
        for (const TripRecord& r : plan.rows) {
            firstDate = std::min(firstDate, r.EntryDate());
            lastDate = std::max(lastDate, r.EntryDate());
            miles += DistanceInMiles(r.Distance(), r.DistUnit());
            litres += r.FuelLitres();
            cost += r.FuelCost();
            if (r.InvalidFlag() == 0) {
                const double mpg = MpgOf(r);
                mpgLow = mpgSeen ? std::min(mpgLow, mpg) : mpg;
                mpgHigh = mpgSeen ? std::max(mpgHigh, mpg) : mpg;
                mpgSeen = true;
            }
            if (r.FuelCost() > 0) {
                const double price = r.FuelCost() / r.FuelLitres();
                priceLow = priceSeen ? std::min(priceLow, price) : price;
                priceHigh = priceSeen ? std::max(priceHigh, price) : price;
                priceSeen = true;
            }
        }
        out += "First date: " + DateText(firstDate, 0) + "\n";
        out += "Last date: " + DateText(lastDate, 0) + "\n";
        out += "Total miles: " + figure(miles) + "\n";
        out += "Total litres: " + figure(litres) + "\n";
        out += "Total cost: " + figure(cost) + "\n";
        if (mpgSeen) {
            out += "Miles per gallon: " + figure(mpgLow) + " to " + figure(mpgHigh) + "\n";
        }
        if (priceSeen) {
            out += "Price per litre: " + FixedDigits(12, 3, priceLow, numbers.decimal) + " to " +
                   FixedDigits(12, 3, priceHigh, numbers.decimal) + "\n";
        }
        if (plan.lastStoredDate > 32 && firstDate < plan.lastStoredDate) {
            out += "Some rows fall before the last stored record (" + DateText(plan.lastStoredDate, 0) +
                   "): Rebuild puts the log in date order.\n";
        }
    }
    out += "Errors: " + std::to_string(plan.rowErrors.size()) + "\n";
    if (!plan.ignoredColumns.empty()) {
        out += "Columns ignored: " + [&] {
            std::string list;
            for (size_t i = 0; i < plan.ignoredColumns.size(); ++i) {
                list += (i == 0 ? "" : ", ") + plan.ignoredColumns[i];
            }
            return list;
        }() + "\n";
    }
    if (!plan.ignoredSections.empty()) {
        out += "Sections ignored: " + [&] {
            std::string list;
            for (size_t i = 0; i < plan.ignoredSections.size(); ++i) {
                list += (i == 0 ? "" : ", ") + plan.ignoredSections[i];
            }
            return list;
        }() + "\n";
    }
    if (plan.tooMany) {
        out += "The database holds " + std::to_string(plan.existingRecords) + " records; with " +
               std::to_string(plan.rows.size()) + " more it would pass 65535, the most it can hold.\n";
    }
    std::vector<std::string> problems;
    for (const ImportRowError& e : plan.rowErrors) {
        problems.push_back("line " + std::to_string(e.line) + ": " + e.reason);
    }
    problems.insert(problems.end(), plan.warnings.begin(), plan.warnings.end());
    for (const auto& [line, mpg] : plan.outliers) {
        problems.push_back("line " + std::to_string(line) + ": " + figure(mpg) + " mpg is " +
                           (mpg > plan.medianMpg ? "over three times" : "under a third of") + " the median " +
                           figure(plan.medianMpg) + " mpg");
    }
    const size_t most = maxProblems < 0 ? SIZE_MAX : static_cast<size_t>(maxProblems);
    for (size_t i = 0; i < problems.size() && i < most; ++i) {
        out += problems[i] + "\n";
    }
    if (problems.size() > most) {
        out += "... and " + std::to_string(problems.size() - most) + " more\n";
    }
    return out;
}

ImportPlan PlanImportFile(Database& db, const std::string& path, const ImportOptions& options) {
    ImportPlan plan;
    std::string bytes;
    // Opened without waiting, so that a pipe with no writer is refused rather than waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        plan.fileError = "cannot read " + path + ": " + std::strerror(error);
        return plan;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        plan.fileError = "cannot read " + path + ": " +
                         (S_ISDIR(st.st_mode) ? "it is a folder"
                                              : "it is not a plain file (a pipe, a socket or a device)");
        return plan;
    }
    if (static_cast<unsigned long long>(st.st_size) > MaxImportFileBytes) {
        ::close(fd);
        plan.fileError = path + " is larger than 64 MiB, far more than 65535 fill-ups";
        return plan;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            plan.fileError = "cannot read " + path + ": " + std::strerror(error);
            return plan;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    plan = PlanImport(bytes, options);
    if (!plan.fileError.empty()) {
        return plan;
    }
    std::vector<TripRecord> stored;
    stored.reserve(static_cast<size_t>(db.LastRecordNumber()));
    TripRecord r;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        stored.push_back(r);
    }
    if (db.ScanError() != 0) {
        plan.fileError = "cannot read " + db.PathOf(DatabaseFileName) + " after record " +
                         std::to_string(stored.size()) + ": " + std::strerror(db.ScanError());
        return plan;
    }
    SkipDuplicates(plan, stored);
    return plan;
}
