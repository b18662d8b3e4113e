#pragma once

#include "import/bigtable.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading an import file: its encoding, separator and rows, and the sections some exports divide it
// into ("## Log", "Fill-Up Records", "##Refuelling"). Plain C++, shared by the rest of the import.

// A row's fields are views of the file's bytes (or of the texts the reader had to unquote): a file of
// 65,535 fill-ups is read without a string for each field.
struct CsvRow {
    int line = 0; // the line the row starts on
    std::span<const std::string_view> fields;
};

// A titled part of a file: its title row's line and the rows after it up to the next title. The part
// before the first title has an empty title.
struct CsvSection {
    std::string title; // as written, trimmed
    int line = 0;
    std::span<const CsvRow> rows;
};

// The rows and sections view the file's bytes, which must outlive it, and its own tables: it is neither
// copied nor moved.
struct CsvFile {
    CsvFile() = default;
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    bool utf8 = true; // false: Windows-1252, where every byte is a character
    // A file read as UTF-8 that holds a few bytes that are not: how many, and the first ones with their
    // lines (each is read as '?').
    size_t strayBytes = 0;
    std::vector<std::pair<int, unsigned char>> strayAt;
    char separator = ',';
    std::vector<CsvSection> sections; // the untitled part first (it may be empty)

    // Every field of every row, in file order; each row's `fields` is a run of them.
    BigTable<std::string_view> cells;
    // The rows outside the titles, section by section; each section's `rows` is a run of them.
    BigTable<CsvRow> rows;
    // The texts of quoted fields that are not the file's bytes as they stand (a doubled quote, text after
    // the closing quote). Sized once, so the views of it stay valid.
    std::unique_ptr<char[]> unquoted;
    // The file's bytes with the stray bytes replaced, when it has some; the rows view these then.
    std::unique_ptr<char[]> repaired;
};

// The stray bytes CsvFile names; the rest are counted.
inline constexpr size_t MaxStrayNamed = 20;

// Reads the file's bytes; false with the reason (one line, no full stop) when it cannot be read as text.
bool ReadCsvFile(std::string_view bytes, CsvFile& file, std::string& error);

// The number separator a file's figures use besides the point: a comma, unless the file's fields are
// separated by commas.
std::string DecimalCommaOf(char separator);

// Without the spaces and tabs around it.
inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}
char Lower(char c);
// Lower case, trimmed, runs of spaces as one: how header texts are compared.
std::string Folded(std::string_view text);
// Lower case, with "_", "-", "." and "/" as spaces and runs of spaces as one, so that "Price_per-litre"
// and "price per litre" match. A unit in brackets is handed back apart: "Odometer (km)" gives "odometer"
// and "km".
std::string NormalName(std::string_view name, std::string* unit = nullptr);
// A section title as compared: lower case without its leading '#' marks and spaces.
std::string TitleKey(std::string_view title);
