/*
 * Turns the bytes of a CSV file into trip records and adds them to the database. PlanImport finds
 * the separator, the encoding and the columns, then makes each row a record or an error with its
 * line; SkipDuplicates takes out the rows already stored and counts the stored records.
 * PlanImportFile runs both on a file and an open database, and ImportSummary puts the plan into
 * words. Nothing is written before WriteImport, which needs the count left by SkipDuplicates to
 * tell whether the database has changed since the plan was made.
 */
#include "import/importcore.h"

#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/replace.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Holds for the distance, litres and cost of a row as they will be stored, so after gallons are
// turned into litres and a price into a cost. PlanImport compares with its Real48 rounding.
constexpr double ValueLimit = 9999.99; // the largest figure the entry boxes admit

// What a column can mean. Kilometres have values of their own because the unit is settled by the
// header and not by the rows. Mpg and Ignore are never read: the first is passed over silently,
// the second is listed among the ignored columns.
enum class Field {
    Date,
    Distance,
    DistanceKm,
    Odometer,
    OdometerKm,
    Litres,
    Gallons,
    Cost,
    Price,
    Note,
    Mpg,
    Ignore
};

// Header names as people write them, after NormalName.
const std::map<std::string, Field, std::less<>> CommonNames = {
    {"date", Field::Date},
    {"distance", Field::Distance},
    {"miles", Field::Distance},
    {"trip", Field::Distance},
    {"km", Field::DistanceKm},
    {"kms", Field::DistanceKm},
    {"kilometres", Field::DistanceKm},
    {"kilometers", Field::DistanceKm},
    {"odometer", Field::Odometer},
    {"mileage", Field::Odometer},
    {"odo", Field::Odometer},
    {"litres", Field::Litres},
    {"liters", Field::Litres},
    {"litre", Field::Litres},
    {"liter", Field::Litres},
    {"fuel", Field::Litres},
    {"volume", Field::Litres},
    {"gallons", Field::Gallons},
    {"gallon", Field::Gallons},
    {"total cost", Field::Cost},
    {"cost", Field::Cost},
    {"amount", Field::Cost},
    {"total", Field::Cost},
    {"fcost", Field::Cost},
    {"price per litre", Field::Price},
    {"price per liter", Field::Price},
    {"price", Field::Price},
    {"note", Field::Note},
    {"notes", Field::Note},
    {"comment", Field::Note},
    {"comments", Field::Note},
    {"mpg", Field::Mpg},
};

// The FIELD names of --column.
const std::map<std::string, Field, std::less<>> FieldNames = {
    {"date", Field::Date},     {"distance", Field::Distance}, {"miles", Field::Distance},
    {"km", Field::DistanceKm}, {"odometer", Field::Odometer}, {"odometer km", Field::OdometerKm},
    {"litres", Field::Litres}, {"liters", Field::Litres},     {"gallons", Field::Gallons},
    {"cost", Field::Cost},     {"price", Field::Price},       {"note", Field::Note},
    {"ignore", Field::Ignore},
};

// Takes off blanks and tabs only, and returns a view into the same text, so the text must live as
// long as the result.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Changes A to Z only and leaves bytes above ASCII alone, so UTF-8 sequences stay whole whatever
// the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower case, with "_", "-", "." and "/" as spaces and runs of spaces as one, so that "Price_per-litre"
// and "price per litre" match. A unit in brackets is handed back apart: "Odometer (km)" gives "odometer"
// and "km".
std::string NormalName(std::string_view name, std::string* unit = nullptr) {
    name = Trim(name);
    std::string bracket;
    const size_t open = name.find_first_of("([");
    // The name ends at the first bracket and whatever follows the closing one is dropped. A
    // bracket that is never closed runs to the end of the text. The unit goes through the same
    // function, so "( KM )" also gives "km".
    if (open != std::string_view::npos) {
        const size_t close = name.find_first_of(")]", open);
        bracket = NormalName(name.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                   : close - open - 1));
        name = name.substr(0, open);
    }
    if (unit != nullptr) {
        *unit = bracket;
    }
    std::string out;
    for (char c : name) {
        const char l = (c == '_' || c == '-' || c == '.' || c == '/' || c == '\t') ? ' ' : Lower(c);
        // Skipping a space at the start or after another space joins runs into one; a last one can
        // still be left and is taken off below.
        if (l == ' ' && (out.empty() || out.back() == ' ')) {
            continue;
        }
        out += l;
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::optional<Field> CommonField(std::string_view header) {
    std::string unit;
    const std::string name = NormalName(header, &unit);
    const auto it = CommonNames.find(name);
    if (it == CommonNames.end()) {
        return std::nullopt;
    }
    // Only a distance or an odometer changes its meaning with the unit: "Distance (km)" becomes
    // DistanceKm, while "Distance" alone stays in miles.
    const bool km = unit == "km" || unit == "kms" || unit == "kilometres" || unit == "kilometers";
    if (km && it->second == Field::Distance) {
        return Field::DistanceKm;
    }
    if (km && it->second == Field::Odometer) {
        return Field::OdometerKm;
    }
    return it->second;
}

// Decides the encoding of the whole file for PlanImport. Plain ASCII passes as well. A
// Windows-1252 accent such as the byte E9 followed by an ASCII letter fails, because the letter is
// not a continuation byte.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence would be at i + extra, so a sequence cut off by the end of
        // the text is refused before its bytes are read.
        if (i + static_cast<size_t>(extra) >= s.size()) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (n & 0x3F);
        }
        // The smallest character for each count of extra bytes. A longer form than needed is
        // refused: C0 AF would give 2F, which is under 80. Surrogates and values past 10FFFF are
        // refused too.
        const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// The separator is the one of comma, semicolon and tab that the header line holds most often (outside
// quotes); on a tie a semicolon or tab wins over the comma, which may be a decimal comma.
char DetectSeparator(std::string_view text) {
    // Only the text up to the first line end outside quotes is counted, so decimal commas in the
    // rows below have no say.
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            comma += c == ',';
            semicolon += c == ';';
            tab += c == '\t';
        }
    }
    // With "date;km,total" there is one semicolon and one comma, and the semicolon is taken. A
    // header with none of the three falls through to the comma.
    if (semicolon > 0 && semicolon >= comma && semicolon >= tab) {
        return ';';
    }
    if (tab > 0 && tab >= comma) {
        return '\t';
    }
    return ',';
}

// The rows of the file with the line each starts on, read by libcsv (RFC 4180 quoting, doubled quotes,
// line ends inside quotes). Blank rows are left out.
struct CsvRow {
    int line = 0;
    std::vector<std::string> fields;
};

// Gathers what libcsv hands over through its callbacks: OnField adds to the current row, OnRowEnd
// closes it. The line is set by ReadRows, which must raise it before each line is fed.
struct Reader {
    std::vector<std::string> fields;
    std::vector<CsvRow> rows;
    int line = 0;           // the line being fed
    int breaksInFields = 0; // line ends inside the quoted fields of the row so far

    static void OnField(void* data, size_t size, void* self) {
        auto& r = *static_cast<Reader*>(self);
        std::string field(static_cast<const char*>(data), size);
        r.breaksInFields += static_cast<int>(std::count(field.begin(), field.end(), '\n'));
        r.fields.push_back(std::move(field));
    }
    static void OnRowEnd(int, void* self) {
        auto& r = *static_cast<Reader*>(self);
        // A row of nothing but separators counts as blank too. A row that is kept therefore has at
        // least one field, which PlanImport relies on when it takes the first field of the first
        // row.
        const bool blank = std::all_of(r.fields.begin(), r.fields.end(),
                                       [](const std::string& f) { return Trim(f).empty(); });
        if (!blank) {
            r.rows.push_back({r.line - r.breaksInFields, std::move(r.fields)});
        }
        r.fields.clear();
        r.breaksInFields = 0;
    }
};

// Replaces libcsv's own test for space, which also takes a tab, so that a tab is not trimmed from
// a field as if it were a blank.
int OnlySpace(unsigned char c) {
    return c == ' ';
}

// False with the line where the quoting went wrong.
bool ReadRows(std::string_view text, char separator, std::vector<CsvRow>& rows, int& badLine) {
    csv_parser parser{};
    // The strict modes make bad quoting an error: CSV_STRICT for a stray quote within the text,
    // CSV_STRICT_FINI for a quoted field still open at the end.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        badLine = 0;
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    csv_set_space_func(&parser, OnlySpace);
    Reader reader;
    bool ok = true;
    // Fed a line at a time so that every row knows its line.
    size_t at = 0;
    while (at < text.size() && ok) {
        // The line end is fed with its line, so a row is closed while reader.line still names its
        // last line. The last line may have no line end.
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        ++reader.line;
        const size_t size = end - at;
        // Fewer bytes taken than given means the parser stopped at an error.
        if (csv_parse(&parser, text.data() + at, size, Reader::OnField, Reader::OnRowEnd, &reader) != size) {
            ok = false;
        }
        at = end;
    }
    // Hands over a last row that has no line end, and fails when a quote is still open. The line
    // reported is then the last one of the file, not the one where the quote began.
    if (ok && csv_fini(&parser, Reader::OnField, Reader::OnRowEnd, &reader) != 0) {
        ok = false;
    }
    csv_free(&parser);
    if (!ok) {
        badLine = reader.line;
        return false;
    }
    // The caller's rows are touched only on success.
    rows = std::move(reader.rows);
    return true;
}

bool LeapYear(int year) {
    // The century rule matters inside the range of dates taken: 2000 is a leap year and 2100 is
    // not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Does not check its input: the text must be digits, and few enough for an int. The callers here
// pass four at most.
int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
    }
    return n;
}

// Splits "a<sep>b<sep>c" into three parts.
bool Three(std::string_view s, char sep, std::string_view& a, std::string_view& b, std::string_view& c) {
    // There must be exactly two separators; a third makes it fail, and a, b and c are then left as
    // they were. The parts may be empty, which the callers refuse as not being digits.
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

// Takes the first three letters or the full name, in either case: "mar" and "March" give 3, "Marc"
// gives 0. That 0 is not the -1 of an unreadable number, so ParseImportDate reports such a date as
// one that does not exist.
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
    // Two digits always fall in this century: "24" is 2024 and "99" is 2099. One or three digits
    // give -1.
    if (!AllDigits(digits) || (digits.size() != 2 && digits.size() != 4)) {
        return -1;
    }
    return digits.size() == 2 ? 2000 + Number(digits) : Number(digits);
}

int DayOrMonth(std::string_view digits) {
    // One or two digits, or -1. The range is left to ParseImportDate, so 0 and 45 come through
    // here and are refused there.
    return AllDigits(digits) && digits.size() <= 2 ? Number(digits) : -1;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string NumberText(double value) {
    return FixedDigits(12, 2, value, ".");
}

} // namespace

bool ParseImportDate(std::string_view text, DateWord& date, std::string& reason) {
    // The whole text is kept for the messages, while the time is cut only from the copy that is
    // read.
    const std::string_view whole = Trim(text);
    std::string_view s = whole;
    // A time after the date ("2024-03-05 08:30", "2024-03-05T08:30:00") is not needed.
    const size_t time = s.find(':');
    if (time != std::string_view::npos) {
        // The cut is at the last blank or T before the first colon, so "5 Mar 2024 08:30" loses
        // only " 08:30".
        const size_t cut = s.find_last_of(" T", time);
        if (cut != std::string_view::npos) {
            s = Trim(s.substr(0, cut));
        }
    }
    int day = -1, month = -1, year = -1;
    std::string_view a, b, c;
    // Six digits are day, month and year: "050324" is 5 March 2024.
    if (AllDigits(s) && s.size() == 6) {
        day = Number(s.substr(0, 2));
        month = Number(s.substr(2, 2));
        year = 2000 + Number(s.substr(4, 2));
    } else if (Three(s, '/', a, b, c) || Three(s, '.', a, b, c)) {
        day = DayOrMonth(a);
        month = DayOrMonth(b);
        year = YearOf(c);
    } else if (Three(s, '-', a, b, c) || Three(s, ' ', a, b, c)) {
        // A first part of four digits means the year leads: 2024-03-05 is 5 March. Otherwise the
        // day leads and the month may be a name, as in 5-Mar-24. With slashes or dots the day
        // always comes first.
        if (AllDigits(a) && a.size() == 4) {
            year = Number(a);
            month = DayOrMonth(b);
            day = DayOrMonth(c);
        } else {
            day = DayOrMonth(a);
            month = AllDigits(b) ? DayOrMonth(b) : MonthOfName(b);
            year = YearOf(c);
        }
    }
    // A part that could not be read is still -1 here, as are all three when no form fitted.
    if (day < 0 || month < 0 || year < 0) {
        reason = whole.empty() ? "no date" : "the date " + Quoted(whole) + " is not in a form Milebook reads";
        return false;
    }
    // The month is tested before it is used as an index into MonthDays. 29 February needs its own
    // test: 29-02-2023 is refused here.
    if (month < 1 || month > 12 || day < 1 || day > MonthDays[month] ||
        (month == 2 && day == 29 && !LeapYear(year))) {
        reason = "the date " + Quoted(whole) + " does not exist";
        return false;
    }
    // These are 128 years counted from 1980. The test has to come before PackDate, and date is set
    // only when every test has passed.
    if (year < 1980 || year > 2107) {
        reason = "the date " + Quoted(whole) + " lies outside 1980 to 2107";
        return false;
    }
    date = PackDate(year, month, day);
    return true;
}

ImportPlan PlanImport(std::string_view bytes, const ImportOptions& options) {
    // Two kinds of failure are kept apart from here on: a fileError ends the plan at once, while
    // an error in a row goes to rowErrors and the other rows are still read.
    ImportPlan plan;
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        plan.fileError = "the file is UTF-16 text; save it as UTF-8 or Windows-1252 and import it again";
        return plan;
    }
    bool utf8 = true;
    // The mark would otherwise stick to the first column's name, or to the first date, and neither
    // would be recognised.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    if (!IsValidUtf8(bytes)) {
        utf8 = false; // then it is Windows-1252, where every byte is a character
    }
    if (bytes.find('\0') != std::string_view::npos) {
        plan.fileError = "the file holds zero bytes: it is not a text file";
        return plan;
    }
    // Texts for messages are UTF-8; texts for the database Windows-1252.
    auto shown = [utf8](std::string_view field) { return utf8 ? std::string(field) : Cp1252ToUtf8(field); };

    const char separator = DetectSeparator(bytes);
    std::vector<CsvRow> rows;
    int badLine = 0;
    if (!ReadRows(bytes, separator, rows, badLine)) {
        plan.fileError = "line " + std::to_string(badLine) + ": a quoted field is not closed properly";
        return plan;
    }
    if (rows.empty()) {
        plan.fileError = "the file holds no rows";
        return plan;
    }

    // Which column holds which field.
    std::map<Field, size_t> column;
    size_t firstData = 1;
    DateWord probe = 0;
    std::string ignoredReason;
    const std::vector<std::string>& first = rows.front().fields;
    // A date where the first name should be means there is no header line, so this row is data as
    // well.
    if (ParseImportDate(first.front(), probe, ignoredReason)) {
        // No header: our own export, Date,Miles,Litres,Fcost,MPG.
        if (first.size() != 5 && first.size() != 4) {
            plan.fileError =
                "the first line names no columns, and its rows are not those of a Milebook export "
                "(date, miles, litres, cost, MPG)";
            return plan;
        }
        column = {{Field::Date, 0}, {Field::Distance, 1}, {Field::Litres, 2}, {Field::Cost, 3}};
        firstData = 0;
    } else {
        // One guess for each column, made from the common names first so that --column can
        // overrule it.
        std::vector<std::optional<Field>> chosen(first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            chosen[i] = CommonField(first[i]);
        }
        for (const std::string& mapping : options.columns) {
            // The last "=" is the divider, so a column name may hold one itself. A mapping without
            // any is refused like one with an unknown field.
            const size_t eq = mapping.rfind('=');
            const auto field = eq == std::string::npos ? FieldNames.end()
                                                       : FieldNames.find(NormalName(mapping.substr(eq + 1)));
            if (field == FieldNames.end()) {
                plan.fileError =
                    "--column " + mapping + ": give NAME=FIELD, where FIELD is one of " + ImportFieldNames;
                return plan;
            }
            const std::string name = NormalName(mapping.substr(0, eq));
            bool found = false;
            for (size_t i = 0; i < first.size(); ++i) {
                // Compared in UTF-8 and after NormalName, so case and a unit in brackets make no
                // difference. When several columns come down to the same name all of them are set,
                // and the first then wins below.
                if (NormalName(shown(first[i])) == name) {
                    chosen[i] = field->second;
                    found = true;
                }
            }
            if (!found) {
                plan.fileError = "--column " + mapping + ": the header line has no column named " +
                                 Quoted(mapping.substr(0, eq));
                return plan;
            }
        }
        for (size_t i = 0; i < first.size(); ++i) {
            if (chosen[i] && *chosen[i] == Field::Mpg) {
                continue; // worked out from the other columns, as our export writes it
            }
            // The first column for a field keeps it: of "cost" and "total", both Field::Cost, the
            // one further left is read and the other is listed as ignored.
            if (!chosen[i] || *chosen[i] == Field::Ignore || column.count(*chosen[i]) != 0) {
                plan.ignoredColumns.push_back(shown(Trim(first[i])));
                continue;
            }
            column[*chosen[i]] = i;
        }
    }
    auto has = [&column](Field f) { return column.count(f) != 0; };
    // One source for each figure: a distance before an odometer, litres before gallons, a total cost
    // before a price.
    auto drop = [&](Field f) {
        plan.ignoredColumns.push_back(shown(Trim(first[column[f]])));
        column.erase(f);
    };
    if (has(Field::Distance) && has(Field::DistanceKm)) {
        drop(Field::DistanceKm);
    }
    // Odometer comes first in this list, so that when a distance is present both kinds go, and
    // without one the odometer in miles stays and the one in kilometres is dropped. At most one
    // source of distance is left.
    for (Field odometer : {Field::Odometer, Field::OdometerKm}) {
        if (has(odometer) && (has(Field::Distance) || has(Field::DistanceKm) ||
                              (odometer == Field::OdometerKm && has(Field::Odometer)))) {
            drop(odometer);
        }
    }
    if (has(Field::Litres) && has(Field::Gallons)) {
        drop(Field::Gallons);
    }
    if (has(Field::Cost) && has(Field::Price)) {
        drop(Field::Price);
    }
    // Gathered rather than reported one by one, so that a single message names all that is
    // lacking.
    std::vector<std::string> missing;
    if (!has(Field::Date)) {
        missing.push_back("a date");
    }
    if (!has(Field::Distance) && !has(Field::DistanceKm) && !has(Field::Odometer) &&
        !has(Field::OdometerKm)) {
        missing.push_back("a distance or odometer");
    }
    if (!has(Field::Litres) && !has(Field::Gallons)) {
        missing.push_back("the litres or gallons");
    }
    if (!has(Field::Cost) && !has(Field::Price)) {
        missing.push_back("a total cost or price per litre");
    }
    if (!missing.empty()) {
        std::string list;
        for (size_t i = 0; i < missing.size(); ++i) {
            // Three items read as "a, b and c", two as "a and b".
            list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        }
        plan.fileError = "the header line names no column for " + list +
                         " (--column NAME=FIELD names one; FIELD is one of " + ImportFieldNames + ")";
        return plan;
    }
    if (has(Field::Gallons) && options.gallons == GallonKind::None) {
        plan.fileError = "the fuel is in gallons: say which with --gallons uk or --gallons us";
        return plan;
    }

    // Holds for the whole file, as only one source of distance is left by now.
    const bool km = has(Field::DistanceKm) || has(Field::OdometerKm);
    // Where the comma separates the fields the decimal sign is a point; with semicolons or tabs
    // ParseNumber is told to expect a comma.
    const std::string decimal = separator == ',' ? "." : ",";
    // The figures of the rows are rounded to the Real48 grid before they are compared. Rounding
    // the limit in the same way makes sure that 9999.99 itself passes.
    const double limit = Round48(ValueLimit);
    const double gallon = options.gallons == GallonKind::Us ? UsGallonLitres : UkGallonLitres;
    std::optional<double> lastReading;

    plan.rows.reserve(rows.size() - std::min(rows.size(), firstData));
    plan.rowLines.reserve(plan.rows.capacity());
    for (size_t r = firstData; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        std::string error;
        auto text = [&](Field f) -> std::string_view {
            // A row may be shorter than the header. The missing field then reads as empty and
            // gives an error such as "no cost". The field must have a column, or at() throws.
            const size_t at = column.at(f);
            return at < row.fields.size() ? Trim(row.fields[at]) : std::string_view();
        };
        // A figure of the row, on the Real48 grid; false (with the row's error) when it is missing, not a
        // number or negative.
        auto figure = [&](Field f, const char* name, double& value) {
            // The first error of a row is the one reported: once it is set, figure and inRange do
            // nothing more and the value stays as it was.
            if (!error.empty()) {
                return false;
            }
            const std::string_view t = text(f);
            if (t.empty()) {
                error = std::string("no ") + name;
                return false;
            }
            double parsed = 0;
            if (!ParseNumber(t, parsed, decimal)) {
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
        auto inRange = [&](const char* name, double value, bool zeroAllowed) {
            if (!error.empty()) {
                return false;
            }
            // Only the cost may be zero. A distance or fuel figure that is nearly zero is refused
            // as zero.
            if (!zeroAllowed && IsNearZero(value)) {
                error = std::string("the ") + name + " is zero";
            } else if (value > limit) {
                error = std::string("the ") + name + " " + NumberText(value) + " is over 9999.99";
            }
            return error.empty();
        };

        double reading = 0;
        // Each distance is the difference from the row before, so the rows have to stand in the
        // order they were driven.
        const bool odometer = has(Field::Odometer) || has(Field::OdometerKm);
        if (odometer) {
            const Field f = has(Field::Odometer) ? Field::Odometer : Field::OdometerKm;
            if (figure(f, "odometer reading", reading)) {
                // The first reading has nothing to be measured from, so its row gives neither a
                // record nor an error, and its other fields are not looked at.
                if (!lastReading) {
                    lastReading = reading; // the starting reading only
                    continue;
                }
                if (reading < *lastReading) {
                    error = "the odometer reading " + NumberText(reading) + " goes back from " +
                            NumberText(*lastReading);
                }
                const double previous = *lastReading;
                // The reading moves on even when it went back: 1000, 1350, 1300, 1700 gives 350,
                // an error, then 400. It also moves on when a later field of the row is wrong, so
                // that the next distance is not too long.
                lastReading = reading;
                reading = Round48(reading - previous);
            }
        }
        TripRecord record;
        DateWord date = 0;
        std::string dateError;
        // Parsed even when the row already has an error, but its reason is kept only when it is
        // the first.
        if (!ParseImportDate(text(Field::Date), date, dateError) && error.empty()) {
            error = dateError;
        }
        double distance = reading;
        if (!odometer) {
            figure(has(Field::Distance) ? Field::Distance : Field::DistanceKm, "distance", distance);
        }
        inRange("distance", distance, false);
        double litres = 0;
        if (has(Field::Litres)) {
            figure(Field::Litres, "litres", litres);
        } else if (figure(Field::Gallons, "gallons", litres)) {
            // Converted before the range is tested, so the limit is on litres whatever unit the
            // file used.
            litres = Round48(litres * gallon);
        }
        inRange("fuel", litres, false);
        double cost = 0;
        uint16_t costMode = 0;
        if (has(Field::Cost)) {
            figure(Field::Cost, "cost", cost);
        } else {
            double price = 0;
            // Needs the litres from above: 40 litres at 1.50 make a cost of 60.00. If the litres
            // failed, figure returns false and nothing is multiplied.
            if (figure(Field::Price, "price per litre", price)) {
                cost = Round48(litres * price);
                costMode = 1;
            }
        }
        inRange("cost", cost, true);
        std::string note;
        if (error.empty() && has(Field::Note)) {
            const std::string_view typed = text(Field::Note);
            // A UTF-8 note has to be converted and may fail; a Windows-1252 one is copied as it
            // stands, the comma expression giving false for "no failure".
            if (utf8 ? !Utf8ToCp1252(typed, note) : (note = std::string(typed), false)) {
                error = "the note " + Quoted(typed) + " holds a character that Milebook.dbf cannot store";
            } else if (note.size() > TripRecord::NoteCapacity) {
                // Measured after the conversion, when each character is one byte, so the cut
                // cannot split one. This is a warning and not an error: the row is still imported.
                plan.warnings.push_back("line " + std::to_string(row.line) +
                                        ": the note is cut to 60 characters");
                note.resize(TripRecord::NoteCapacity);
            }
        }
        if (!error.empty()) {
            plan.rowErrors.push_back({row.line, error});
            continue;
        }
        record.SetDistance(distance);
        record.SetDistUnit(km ? 1 : 0);
        record.SetFuelLitres(litres);
        record.SetFuelCost(cost);
        record.SetCostMode(costMode);
        record.SetEntryDate(date);
        record.SetNote(1, note);
        // rows and rowLines are filled together and must stay the same length, as SkipDuplicates
        // uses one index for both.
        plan.rows.push_back(record);
        plan.rowLines.push_back(row.line);
    }
    // Met by a header line alone, or by an odometer file with only its starting reading. When
    // there are row errors they tell the reason instead.
    if (plan.rows.empty() && plan.rowErrors.empty()) {
        plan.fileError = "the file holds no rows to import";
    }
    return plan;
}

namespace {

// A record as our export writes it: its date and the hundredths of its miles, litres and cost.
using RecordKey = std::tuple<DateWord, std::string, std::string, std::string>;

RecordKey KeyOf(const TripRecord& r) {
    // The distance goes into miles so that a row in kilometres can equal a record in miles. As
    // texts of two decimals, 40.001 and 40.00 litres are the same and no tolerance is needed.
    return {r.EntryDate(), FixedDigits(8, 2, DistanceInMiles(r.Distance(), r.DistUnit()), "."),
            FixedDigits(8, 2, r.FuelLitres(), "."), FixedDigits(8, 2, r.FuelCost(), ".")};
}

} // namespace

void SkipDuplicates(ImportPlan& plan, const std::vector<TripRecord>& stored) {
    // The keys are exact decimal texts and dear to make: only records and rows that share a date with
    // the other side can be equal, so only theirs are made.
    std::set<DateWord> rowDates;
    // Rows are compared with the stored records only, not with each other: two equal rows of the
    // file both stay when the database has no such record, and both go when it has one.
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
        // The date is tested first, so that KeyOf is not worked out for a row whose date no stored
        // record has.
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
    // The 1 is the header record, which takes a place in the count. With the 65535 that
    // ImportSummary names, 65000 stored records leave room for 534 rows.
    plan.tooMany = plan.existingRecords + 1 + static_cast<long long>(plan.rows.size()) > MaxRecordCount;
}

std::string ImportSummary(const ImportPlan& plan, int maxProblems) {
    if (!plan.fileError.empty()) {
        // The full stop is added here, so the fileError texts are written without one.
        return "The file cannot be imported: " + plan.fileError + ".\n";
    }
    std::string out;
    out += "Rows to add: " + std::to_string(plan.rows.size()) + "\n";
    out += "Duplicates skipped: " + std::to_string(plan.duplicates) + "\n";
    if (!plan.rows.empty()) {
        // Starts from the far ends so that the first row replaces both. Comparing the packed words
        // relies on a later date having the greater word.
        DateWord first = 0xFFFF, last = 0;
        double miles = 0, litres = 0, cost = 0;
        for (const TripRecord& r : plan.rows) {
            first = std::min(first, r.EntryDate());
            last = std::max(last, r.EntryDate());
            miles += DistanceInMiles(r.Distance(), r.DistUnit());
            litres += r.FuelLitres();
            cost += r.FuelCost();
        }
        out += "First date: " + DateText(first, 0) + "\n";
        out += "Last date: " + DateText(last, 0) + "\n";
        out += "Total miles: " + FixedDigits(12, 2, miles, ".") + "\n";
        out += "Total litres: " + FixedDigits(12, 2, litres, ".") + "\n";
        out += "Total cost: " + FixedDigits(12, 2, cost, ".") + "\n";
    }
    out += "Errors: " + std::to_string(plan.rowErrors.size()) + "\n";
    if (!plan.ignoredColumns.empty()) {
        out += "Columns ignored:";
        for (size_t i = 0; i < plan.ignoredColumns.size(); ++i) {
            out += (i == 0 ? " " : ", ") + plan.ignoredColumns[i];
        }
        out += "\n";
    }
    if (plan.tooMany) {
        out += "The database holds " + std::to_string(plan.existingRecords) + " records; with " +
               std::to_string(plan.rows.size()) + " more it would pass 65535, the most it can hold.\n";
    }
    // A negative maximum means no limit, and 0 shows none but still counts them at the end. Errors
    // and warnings share the one allowance.
    const size_t most = maxProblems < 0 ? SIZE_MAX : static_cast<size_t>(maxProblems);
    size_t shownLines = 0;
    for (const ImportRowError& e : plan.rowErrors) {
        // Leaving the loop here still raises the count, to one past the maximum.
        if (shownLines++ == most) {
            break;
        }
        out += "line " + std::to_string(e.line) + ": " + e.reason + "\n";
    }
    for (const std::string& w : plan.warnings) {
        // Needs ">=" because the count may already be past the maximum. With a maximum of 3, five
        // errors and two warnings show three errors, no warning and "... and 4 more".
        if (shownLines++ >= most) {
            break;
        }
        out += w + "\n";
    }
    const size_t problems = plan.rowErrors.size() + plan.warnings.size();
    if (problems > most) {
        out += "... and " + std::to_string(problems - most) + " more\n";
    }
    return out;
}

ImportPlan PlanImportFile(Database& db, const std::string& path, const ImportOptions& options) {
    ImportPlan plan;
    std::string bytes;
    // Opened without waiting, so that a pipe with no writer is refused rather than waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // Asks the open descriptor and not the path, so the checks below are about the very file that
    // will be read.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // Saved before close, which may change errno.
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
    // Tested before the memory is taken, so an enormous file costs nothing.
    if (static_cast<unsigned long long>(st.st_size) > MaxImportFileBytes) {
        ::close(fd);
        plan.fileError = path + " is larger than 64 MiB, far more than 65535 fill-ups";
        return plan;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // A read may return less than was asked for, so it is repeated until the size found by fstat
    // is reached.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // An end of file before that size means the file has shrunk meanwhile. read sets no errno
        // for it, so it is reported as EIO rather than imported in part.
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
    // A refused file ends here, before any record is read.
    if (!plan.fileError.empty()) {
        return plan;
    }
    std::vector<TripRecord> stored;
    stored.reserve(static_cast<size_t>(db.LastRecordNumber()));
    TripRecord r;
    // Starts past the header record, so stored holds fill-ups only and its size becomes
    // existingRecords.
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        stored.push_back(r);
    }
    // The loop also ends on a read error. Going on with part of the records would let duplicates
    // through and give a wrong count of those stored.
    if (db.ScanError() != 0) {
        plan.fileError = "cannot read " + db.PathOf(DatabaseFileName) + " after record " +
                         std::to_string(stored.size()) + ": " + std::strerror(db.ScanError());
        return plan;
    }
    SkipDuplicates(plan, stored);
    return plan;
}

bool WriteImport(Database& db, const ImportPlan& plan) {
    if (plan.Refused()) {
        return false;
    }
    // Comes before the lock and the closing, so an import without new rows does not disturb the
    // database.
    if (plan.rows.empty()) {
        return true; // nothing to add: the file stays as it is
    }
    const DateWord today = TodayDate(db.Ui().Today());
    // The header record is counted in old.records, hence the 1.
    const long long expected = plan.existingRecords + 1;
    // Held from the reading of the records (the caller has had the database open since) until the new
    // file is open: no other Milebook can add a record in between.
    const Database::LockHold hold(db);
    // Without the lock the database is not closed at all.
    if (!hold.Held() || !CloseForMaintenance(db)) {
        return false;
    }
    const ReplaceEnd end = ReplaceDatabase(db, "Import", [&](const OldDatabase& old, const PutRecords& put) {
        // The plan was made against these very records: under the lock nothing else can have added any.
        if (old.records != expected) {
            db.Ui().ShowErrorBox("Import failed: " + db.PathOf(DatabaseFileName) +
                                 " changed after it was read.\n" + DatabaseFileName +
                                 " has been left as it was.");
            return false;
        }
        // The old header is copied whole and only its count changed, so its other contents carry
        // over. The count has 16 bits and would wrap past 65535, which is what the plan's tooMany
        // is worked out for.
        HeaderRecord header;
        std::memcpy(header.Data(), old.data, RecordSize);
        header.SetRecordCount(static_cast<uint16_t>(old.records + static_cast<long long>(plan.rows.size())));
        // The order makes the file: the header, then the old records as they were, then the new
        // rows. The old records start one RecordSize in and are one fewer than old.records.
        if (!put(header.Data(), 1) || !put(old.data + RecordSize, old.records - 1)) {
            return false;
        }
        // Each row is copied because the plan is const and the amend date is set only now, on the
        // day of writing.
        for (TripRecord row : plan.rows) {
            row.SetAmendDate(today);
            if (!put(row.Data(), 1)) {
                return false;
            }
        }
        return true;
    });
    // Every end but Done has been reported by the replacement.
    db.OpenDatabase();
    // The database is opened again whatever the end was, as it was closed above. Success needs
    // both the replacement done and the new file open.
    if (end != ReplaceEnd::Done || !db.IsOpen()) {
        return false;
    }
    db.Ui().ShowInfo(std::to_string(plan.rows.size()) + " Records Imported.", 0);
    return true;
}
