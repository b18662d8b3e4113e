#pragma once

#include <string>
#include <string_view>
#include <vector>

// How the import's messages write what a file holds: its texts in UTF-8 and in quotes, lists, figures.

// A field of the file as a message shows it: UTF-8, converted from Windows-1252 when the file is in it.
std::string FieldAsUtf8(bool utf8, std::string_view field);

// The most characters of a file's field that a message shows.
inline constexpr size_t ImportFieldShown = 60;

// A text of the file or of the user (UTF-8) as a message shows it: escaped (EscapedText), cut to
// ImportFieldShown characters.
std::string Shown(std::string_view text);

// The text in single quotes, as Shown: 'Odometer'.
std::string Quoted(std::string_view text);

// The items as a sentence lists them: "a", "a and b", "a, b and c".
std::string ListText(const std::vector<std::string>& items);

// A figure with two decimals and a point, as the row errors write it.
std::string NumberText(double value);
