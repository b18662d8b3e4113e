#include "cli/jsontext.h"

#include "store/oddprocs.h"

#include <cstdio>
#include <nlohmann/json.hpp>

std::string JsonString(const std::string& utf8) {
    // Text read from a damaged file may not be UTF-8; such bytes become U+FFFD instead of failing.
    return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonNumber(double value, int decimals) {
    return FixedDigits(8, decimals, value, ".");
}

std::string JsonDate(DateWord date) {
    if (!IsValidDateWord(date)) {
        return "null";
    }
    const CivilDate d = UnpackDate(date);
    if (d.month < 1 || d.month > 12) {
        return "null";
    }
    char text[16];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", d.year, d.month, d.day);
    return text;
}
