#pragma once

#include "store/records.h"

#include <string>

// Pieces of the JSON that the commands write: the layout stays fixed ("key": value, one space after each
// comma), strings are escaped by nlohmann/json.

// A quoted, escaped JSON string of UTF-8 text.
std::string JsonString(const std::string& utf8);
// A figure with a fixed number of decimals, as the reports show it: 34.10.
std::string JsonNumber(double value, int decimals);
// "2024-03-05", or null for no date.
std::string JsonDate(DateWord date);
