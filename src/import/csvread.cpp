#include "import/csvread.h"

#include "store/cp1252.h"

#include <algorithm>
#include <array>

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

// Splits the text into rows of fields. A field may be quoted, with doubled quotes inside and line ends kept;
// text after a closing quote, before the next separator, is joined to the quoted text (as spreadsheet
// programs read `"Full tank" 2`). A row ends at CR, LF or CR LF, each one line. Blank rows are left out.
// False with the line of a quoted field that is never closed.
bool ReadRows(std::string_view text, char separator, std::vector<CsvRow>& rows, int& badLine) {
    rows.clear();
    rows.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const size_t n = text.size();
    size_t at = 0;
    int line = 1;
    // The characters that end an unquoted field.
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(separator)] = stops['\n'] = stops['\r'] = true;
    // Steps over the line end at `at` (CR LF as one) and counts it.
    auto skipLineEnd = [&] {
        if (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n') {
            ++at;
        }
        ++at;
        ++line;
    };
    CsvRow row;
    size_t width = 8; // the fields of the row before, room for the next
    while (at < n) {
        row.line = line;
        row.fields.clear();
        row.fields.reserve(width);
        bool rowEnded = false;
        while (!rowEnded) {
            std::string field;
            size_t start = at;
            while (start < n && text[start] == ' ') {
                ++start;
            }
            if (start < n && text[start] == '"') {
                const int quoteLine = line;
                at = start + 1;
                while (true) {
                    if (at >= n) {
                        badLine = quoteLine;
                        return false;
                    }
                    const char c = text[at];
                    if (c == '"') {
                        if (at + 1 < n && text[at + 1] == '"') {
                            field += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        const size_t from = at;
                        skipLineEnd();
                        field.append(text.substr(from, at - from));
                        continue;
                    }
                    const size_t stop = text.find_first_of("\"\r\n", at);
                    const size_t end = stop == std::string_view::npos ? n : stop;
                    field.append(text.substr(at, end - at));
                    at = end;
                }
            }
            // Unquoted text, or what follows a closing quote, up to the separator or the line end.
            size_t end = at;
            while (end < n && !stops[static_cast<unsigned char>(text[end])]) {
                ++end;
            }
            field.append(text.substr(at, end - at));
            at = end;
            row.fields.push_back(std::move(field));
            if (at >= n) {
                rowEnded = true;
            } else if (text[at] == separator) {
                ++at;
            } else {
                skipLineEnd();
                rowEnded = true;
            }
        }
        const bool blank = std::all_of(row.fields.begin(), row.fields.end(),
                                       [](const std::string& f) { return Trim(f).empty(); });
        width = row.fields.size();
        if (!blank) {
            rows.push_back(std::move(row));
            row = CsvRow{};
        }
    }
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
        error = bytes.substr(0, 4) == "\x89PNG"
                    ? "the file is a PNG picture, not a CSV file"
                    : "the file is not text (it may be a picture or a spreadsheet): save it as a CSV file "
                      "and import that";
        return false;
    }
    file.separator = DetectSeparator(bytes);
    std::vector<CsvRow> rows;
    int badLine = 0;
    if (!ReadRows(bytes, file.separator, rows, badLine)) {
        error = "line " + std::to_string(badLine) + ": a quoted field is never closed";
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
