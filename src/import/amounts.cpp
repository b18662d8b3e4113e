#include "import/amounts.h"

#include "store/oddprocs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `text` is digits grouped in threes by `mark` ("1,234", "12,345,678"), with at least one mark, and
// nothing else.
bool WellGrouped(std::string_view text, char mark) {
    const size_t first = text.find(mark);
    if (first == std::string_view::npos || first == 0 || first > 3) {
        return false;
    }
    if (!std::all_of(text.begin(), text.begin() + static_cast<long>(first), IsDigit)) {
        return false;
    }
    for (size_t at = first; at < text.size(); at += 4) {
        if (text[at] != mark || at + 4 > text.size() ||
            !std::all_of(text.begin() + static_cast<long>(at) + 1, text.begin() + static_cast<long>(at) + 4,
                         IsDigit)) {
            return false;
        }
    }
    return (text.size() - first) % 4 == 0;
}

std::string_view Unsigned(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return text;
}

struct Currency {
    std::string_view written; // as the file writes it
    std::string_view shown;   // UTF-8
    bool utf8Only;            // the written form exists only in UTF-8 files
    bool cp1252Only;          // the written form exists only in Windows-1252 files
};

// Longer forms first, so that "US$" is not read as "$".
constexpr std::array<Currency, 16> Currencies = {{
    {"US$", "US$", false, false},
    {"C$", "C$", false, false},
    {"A$", "A$", false, false},
    {"R$", "R$", false, false},
    {"$", "$", false, false},
    {"\xC2\xA3", "\xC2\xA3", true, false},
    {"\xE2\x82\xAC", "\xE2\x82\xAC", true, false},
    {"\xA3", "\xC2\xA3", false, true},
    {"\x80", "\xE2\x82\xAC", false, true},
    {"EUR", "EUR", false, false},
    {"USD", "USD", false, false},
    {"GBP", "GBP", false, false},
    {"CAD", "CAD", false, false},
    {"AUD", "AUD", false, false},
    {"CHF", "CHF", false, false},
    {"NZD", "NZD", false, false},
}};

} // namespace

std::string CurrencyCode(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> Signs[] = {
        {"\xE2\x82\xAC", "EUR"}, {"\xC2\xA3", "GBP"}, {"US$", "USD"}, {"C$", "CAD"},
        {"A$", "AUD"},           {"R$", "BRL"},       {"$", "$"}};
    text = Trim(text);
    for (const auto& [sign, code] : Signs) {
        if (text == sign) {
            return std::string(code);
        }
    }
    if (text.size() != 3 || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        })) {
        return "";
    }
    std::string code(text);
    for (char& c : code) {
        c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    }
    return code;
}

std::string TakeCurrency(std::string_view& text, bool utf8) {
    text = Trim(text);
    // A plain figure, as nearly every file writes every cost, starts and ends with a digit.
    if (text.empty() || (IsDigit(text.back()) && (IsDigit(text.front()) || text.front() == '.'))) {
        return "";
    }
    for (const Currency& c : Currencies) {
        if ((c.utf8Only && !utf8) || (c.cp1252Only && utf8)) {
            continue;
        }
        std::string_view rest = text;
        if (rest.starts_with(c.written)) {
            rest.remove_prefix(c.written.size());
        } else if (rest.ends_with(c.written)) {
            rest.remove_suffix(c.written.size());
        } else {
            continue;
        }
        rest = Trim(rest);
        // Only a figure beside it: "$ 5", "5 EUR", never a word that merely starts with the letters.
        if (rest.empty() ||
            !(IsDigit(rest.front()) || rest.front() == '-' || rest.front() == '+' || rest.front() == '.' ||
              rest.front() == ',') ||
            !(IsDigit(rest.back()))) {
            continue;
        }
        text = rest;
        return std::string(c.shown);
    }
    return "";
}

NumberStyle ColumnNumberStyle(const std::vector<const CsvRow*>& rows, size_t column, std::string_view decimal,
                              bool money) {
    bool commaGroupSeen = false, pointGroupSeen = false; // proved by a value holding both marks
    bool commaDecimal = false, pointDecimal = false;     // a mark used as a decimal separator
    for (const CsvRow* row : rows) {
        if (column >= row->fields.size()) {
            continue;
        }
        std::string_view t = row->fields[column];
        if (money) {
            TakeCurrency(t, true);
        }
        t = Unsigned(t);
        const size_t comma = t.find(','), point = t.find('.');
        if (comma != std::string_view::npos && point != std::string_view::npos) {
            if (point > comma && WellGrouped(t.substr(0, point), ',')) {
                commaGroupSeen = true;
                pointDecimal = true;
            } else if (comma > point && WellGrouped(t.substr(0, comma), '.')) {
                pointGroupSeen = true;
                commaDecimal = true;
            }
        } else if (comma != std::string_view::npos) {
            commaDecimal = commaDecimal || !WellGrouped(t, ',');
        } else if (point != std::string_view::npos) {
            pointDecimal = pointDecimal || !WellGrouped(t, '.');
        }
    }
    NumberStyle style;
    style.commaDecimals = commaDecimal;
    // A comma groups thousands where the column's decimal separator is the point: proved by a value, by a
    // point decimal in the column, or by the file's own separators (a comma-separated file).
    style.commaGroups = !commaDecimal && (commaGroupSeen || pointDecimal || decimal == ".");
    // A point groups thousands only where a value such as "1.234,56" proves it.
    style.pointGroups = !pointDecimal && pointGroupSeen;
    return style;
}

AmountRead ReadAmount(std::string_view text, const NumberStyle& style, std::string_view decimal,
                      double& value) {
    text = Trim(text);
    const std::string_view digits = Unsigned(text);
    const size_t comma = digits.find(','), point = digits.find('.');
    std::string plain;
    if (comma != std::string_view::npos && point != std::string_view::npos) {
        // Both marks: the last is the decimal separator, the other must group thousands.
        const char group = point > comma ? ',' : '.';
        const size_t decimalAt = std::max(comma, point);
        if (!WellGrouped(digits.substr(0, decimalAt), group) ||
            digits.find_first_of(",.", decimalAt + 1) != std::string_view::npos) {
            return AmountRead::NotNumber;
        }
        plain.reserve(text.size());
        for (char c : text) {
            if (c != group) {
                plain += c == ',' ? '.' : c;
            }
        }
        return ParseNumber(plain, value) ? AmountRead::Ok : AmountRead::NotNumber;
    }
    const char mark = comma != std::string_view::npos ? ',' : point != std::string_view::npos ? '.' : '\0';
    if (mark != '\0' && WellGrouped(digits, mark)) {
        if ((mark == ',' && style.commaGroups) || (mark == '.' && style.pointGroups)) {
            plain.reserve(text.size());
            for (char c : text) {
                if (c != mark) {
                    plain += c;
                }
            }
            return ParseNumber(plain, value) ? AmountRead::Ok : AmountRead::NotNumber;
        }
        // "1,234" in a comma-separated file whose column also writes "3,5": thousands or a decimal comma.
        if (mark == ',' && decimal == "." && style.commaDecimals) {
            return AmountRead::Unclear;
        }
    }
    if (mark == ',' && style.commaDecimals) {
        return ParseNumber(text, value, ",") ? AmountRead::Ok : AmountRead::NotNumber; // "3,5"
    }
    return ParseNumber(text, value, decimal) ? AmountRead::Ok : AmountRead::NotNumber;
}
