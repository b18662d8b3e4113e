#include "import/csvread.h"

#include "store/cp1252.h"

#include <csv.h>

#include <algorithm>

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view text) {
    std::string out;
    for (char c : Trim(text)) {
        const char l = c == '\t' ? ' ' : Lower(c);
        if (l == ' ' && !out.empty() && out.back() == ' ') {
            continue;
        }
        out += l;
    }
    return out;
}

std::string NormalName(std::string_view name, std::string* unit) {
    name = Trim(name);
    std::string bracket;
    const size_t open = name.find_first_of("([");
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

std::string TitleKey(std::string_view title) {
    title = Trim(title);
    while (!title.empty() && (title.front() == '#' || title.front() == ' ')) {
        title.remove_prefix(1);
    }
    return Folded(title);
}

std::string DecimalCommaOf(char separator) {
    return separator == ',' ? "." : ",";
}

namespace {

// The separator is the one of comma, semicolon and tab that the first line holding any of them holds
// most often (outside quotes), so that a section title above the header does not decide it; on a tie a
// semicolon or tab wins over the comma, which may be a decimal comma.
char DetectSeparator(std::string_view text) {
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (comma + semicolon + tab > 0) {
                break;
            }
        } else if (!quoted) {
            comma += c == ',';
            semicolon += c == ';';
            tab += c == '\t';
        }
    }
    if (semicolon > 0 && semicolon >= comma && semicolon >= tab) {
        return ';';
    }
    if (tab > 0 && tab >= comma) {
        return '\t';
    }
    return ',';
}

// Collects the rows libcsv hands back with the line each starts on. Blank rows are left out.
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
        const bool blank = std::all_of(r.fields.begin(), r.fields.end(),
                                       [](const std::string& f) { return Trim(f).empty(); });
        if (!blank) {
            r.rows.push_back({r.line - r.breaksInFields, std::move(r.fields)});
        }
        r.fields.clear();
        r.breaksInFields = 0;
    }
};

int OnlySpace(unsigned char c) {
    return c == ' ';
}

// False with the line where the quoting went wrong.
bool ReadRows(std::string_view text, char separator, std::vector<CsvRow>& rows, int& badLine) {
    csv_parser parser{};
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        badLine = 0;
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    csv_set_space_func(&parser, OnlySpace);
    Reader reader;
    reader.rows.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    bool ok = true;
    // Fed a line at a time so that every row knows its line.
    size_t at = 0;
    while (at < text.size() && ok) {
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        ++reader.line;
        const size_t size = end - at;
        if (csv_parse(&parser, text.data() + at, size, Reader::OnField, Reader::OnRowEnd, &reader) != size) {
            ok = false;
        }
        at = end;
    }
    if (ok && csv_fini(&parser, Reader::OnField, Reader::OnRowEnd, &reader) != 0) {
        ok = false;
    }
    csv_free(&parser);
    if (!ok) {
        badLine = reader.line;
        return false;
    }
    rows = std::move(reader.rows);
    return true;
}

// A title row holds one field, the rest empty, and the field starts with '#' or is one of the titles the
// known layouts use without one.
bool IsTitle(const CsvRow& row) {
    int filled = 0;
    std::string_view text;
    for (const std::string& f : row.fields) {
        if (!Trim(f).empty()) {
            ++filled;
            text = Trim(f);
        }
    }
    if (filled != 1 || Trim(row.fields.front()).empty()) {
        return false;
    }
    if (text.starts_with("#")) {
        return true;
    }
    const std::string key = TitleKey(text);
    for (const char* known : {"metadata", "vehicles", "fill-up records", "event records", "trip records",
                              "service records", "expense records"}) {
        if (key == known) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ReadCsvFile(std::string_view bytes, CsvFile& file, std::string& error) {
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        error = "the file is UTF-16 text; save it as UTF-8 or Windows-1252 and import it again";
        return false;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    file.utf8 = IsValidUtf8(bytes);
    if (bytes.find('\0') != std::string_view::npos) {
        error = "the file holds zero bytes: it is not a text file";
        return false;
    }
    file.separator = DetectSeparator(bytes);
    std::vector<CsvRow> rows;
    int badLine = 0;
    if (!ReadRows(bytes, file.separator, rows, badLine)) {
        error = "line " + std::to_string(badLine) + ": a quoted field is not closed properly";
        return false;
    }
    if (rows.empty()) {
        error = "the file holds no rows";
        return false;
    }
    file.sections.assign(1, CsvSection{});
    file.sections.front().rows.reserve(rows.size());
    for (CsvRow& row : rows) {
        if (IsTitle(row)) {
            file.sections.push_back({std::string(Trim(row.fields.front())), row.line, {}});
        } else {
            file.sections.back().rows.push_back(std::move(row));
        }
    }
    return true;
}
