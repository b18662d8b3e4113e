#include "import/csvread.h"

#include "store/cp1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// Splits the text into the file's rows of fields. A field may be quoted, with doubled quotes inside and
// line ends kept; text after a closing quote, before the next separator, is joined to the quoted text (as
// spreadsheet programs read `"Full tank" 2`). A row ends at CR, LF or CR LF, each one line. Blank rows are
// left out. A field is a view of the text wherever it is one run of it, and otherwise of a copy in the
// file's `unquoted`. False with the line of a quoted field that is never closed.
bool ReadRows(std::string_view text, char separator, CsvFile& file, int& badLine) {
    const size_t n = text.size();
    // Every field ends at a separator, a line end or the end of the text, so the cells never outgrow
    // this and their views stay valid while the rows are made.
    size_t ends = 0, lineFeeds = 0;
    for (char c : text) {
        ends += static_cast<size_t>((c == separator) | (c == '\n') | (c == '\r'));
        lineFeeds += static_cast<size_t>(c == '\n');
    }
    file.cells.clear();
    file.cells.reserve(ends + 1);
    file.rows.clear();
    file.rows.reserve(lineFeeds + 1);
    // A copied field is no longer than the text it was read from, so the copies fit in the text's size.
    file.unquoted.reset(new char[n + 1]);
    char* const copies = file.unquoted.get();
    size_t copiesUsed = 0;

    size_t at = 0;
    int line = 1;
    // The characters that end an unquoted field, and those that stop the scan of a quoted one.
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(separator)] = stops['\n'] = stops['\r'] = true;
    std::array<bool, 256> quotedStops{};
    quotedStops['"'] = quotedStops['\n'] = quotedStops['\r'] = true;
    // Steps over the line end at `at` (CR LF as one) and counts it.
    auto skipLineEnd = [&] {
        if (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n') {
            ++at;
        }
        ++at;
        ++line;
    };
    // The field being read: a view of the text while it is one run of it, else a copy at the end of
    // `copies`.
    const char* fieldData = nullptr;
    size_t fieldSize = 0;
    bool copied = false;
    auto append = [&](size_t from, size_t to) {
        if (to == from) {
            return;
        }
        if (!copied && (fieldSize == 0 || fieldData + fieldSize == text.data() + from)) {
            fieldData = fieldSize == 0 ? text.data() + from : fieldData;
            fieldSize += to - from;
            return;
        }
        if (!copied) {
            std::memcpy(copies + copiesUsed, fieldData, fieldSize);
            fieldData = copies + copiesUsed;
            copied = true;
        }
        std::memcpy(copies + copiesUsed + fieldSize, text.data() + from, to - from);
        fieldSize += to - from;
    };
    while (at < n) {
        const int rowLine = line;
        const size_t first = file.cells.size();
        bool blank = true;
        bool rowEnded = false;
        while (!rowEnded) {
            fieldData = nullptr;
            fieldSize = 0;
            copied = false;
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
                            append(at, at + 1);
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        const size_t from = at;
                        skipLineEnd();
                        append(from, at);
                        continue;
                    }
                    size_t end = at;
                    while (end < n && !quotedStops[static_cast<unsigned char>(text[end])]) {
                        ++end;
                    }
                    append(at, end);
                    at = end;
                }
            }
            // Unquoted text, or what follows a closing quote, up to the separator or the line end.
            size_t end = at;
            while (end < n && !stops[static_cast<unsigned char>(text[end])]) {
                ++end;
            }
            append(at, end);
            at = end;
            if (copied) {
                copiesUsed += fieldSize;
            }
            const std::string_view field(fieldData, fieldSize);
            blank = blank && Trim(field).empty();
            file.cells.push_back(field);
            if (at >= n) {
                rowEnded = true;
            } else if (text[at] == separator) {
                ++at;
            } else {
                skipLineEnd();
                rowEnded = true;
            }
        }
        if (blank) {
            file.cells.resize(first);
        } else {
            file.rows.push_back({rowLine, {file.cells.data() + first, file.cells.size() - first}});
        }
    }
    return true;
}

// A title row holds one field, the rest empty, and the field starts with '#' or is one of the titles the
// known layouts use without one.
bool IsTitle(const CsvRow& row) {
    int filled = 0;
    std::string_view text;
    for (std::string_view f : row.fields) {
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

// The characters of more than one byte that are UTF-8, and the bytes that are not: one pass, plain ASCII
// eight bytes at a time.
struct Utf8Count {
    size_t multiByte = 0;
    size_t invalid = 0;
};
Utf8Count CountUtf8(std::string_view bytes) {
    Utf8Count count;
    size_t i = 0;
    char32_t c = 0;
    while (i < bytes.size()) {
        uint64_t eight = 0;
        if (i + 8 <= bytes.size() &&
            (std::memcpy(&eight, bytes.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
        } else if (NextUtf8(bytes, i, c)) {
            ++count.multiByte;
        } else {
            ++count.invalid;
            ++i;
        }
    }
    return count;
}

// A file is UTF-8 when every byte is, and also when a few stray bytes stand among at least twice as
// many UTF-8 characters (an export from a UTF-8 app with one damaged byte): read as Windows-1252, every
// "é" of it would be stored as "Ã©". A file with high bytes and no UTF-8 character at all is
// Windows-1252.
bool ReadAsUtf8(const Utf8Count& count) {
    return count.invalid == 0 || count.multiByte >= 2 * count.invalid;
}

// Copies the bytes with each stray byte as '?', noting where the first ones are (lines as the rows
// count them: CR, LF and CR LF each end one).
void RepairStrayBytes(std::string_view bytes, CsvFile& file) {
    file.repaired.reset(new char[bytes.size() + 1]);
    char* out = file.repaired.get();
    std::memcpy(out, bytes.data(), bytes.size());
    int line = 1;
    char32_t c = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n' || (b == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
        }
        if (b < 0x80 || NextUtf8(bytes, i, c)) {
            i += b < 0x80 ? 1 : 0;
            continue;
        }
        if (file.strayAt.size() < MaxStrayNamed) {
            file.strayAt.push_back({line, b});
        }
        ++file.strayBytes;
        out[i++] = '?';
    }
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
    if (bytes.find('\0') != std::string_view::npos) {
        error = bytes.substr(0, 4) == "\x89PNG"
                    ? "the file is a PNG picture, not a CSV file"
                    : "the file is not text (it may be a picture or a spreadsheet): save it as a CSV file "
                      "and import that";
        return false;
    }
    const Utf8Count count = CountUtf8(bytes);
    file.utf8 = ReadAsUtf8(count);
    file.strayBytes = 0;
    file.strayAt.clear();
    if (file.utf8 && count.invalid > 0) {
        RepairStrayBytes(bytes, file);
        bytes = std::string_view(file.repaired.get(), bytes.size());
    }
    file.separator = DetectSeparator(bytes);
    int badLine = 0;
    if (!ReadRows(bytes, file.separator, file, badLine)) {
        error = "line " + std::to_string(badLine) + ": a quoted field is never closed";
        return false;
    }
    if (file.rows.empty()) {
        error = "the file holds no rows";
        return false;
    }
    // The title rows leave the table; the rows after each stay together as its section.
    file.sections.assign(1, CsvSection{});
    size_t kept = 0, sectionStart = 0;
    for (size_t i = 0; i < file.rows.size(); ++i) {
        const CsvRow row = file.rows[i];
        if (IsTitle(row)) {
            file.sections.back().rows = {file.rows.data() + sectionStart, kept - sectionStart};
            file.sections.push_back({std::string(Trim(row.fields.front())), row.line, {}});
            sectionStart = kept;
        } else {
            file.rows[kept++] = row;
        }
    }
    file.sections.back().rows = {file.rows.data() + sectionStart, kept - sectionStart};
    file.rows.resize(kept);
    return true;
}
