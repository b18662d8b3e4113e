#pragma once

#include <string>
#include <string_view>

// Text is Windows-1252 in the file and UTF-8 everywhere else; these convert at that border.

// Every Windows-1252 byte has a character (the five unassigned bytes map to the C1 controls, as Windows
// itself does), so this never fails.
std::string Cp1252ToUtf8(std::string_view bytes);

// False when the text holds a character that Windows-1252 cannot store, or is not valid UTF-8; the
// output is then unspecified.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);

// A vehicle name as a log's header holds it: Windows-1252, cut to the header's twelve characters. False
// when the name holds a character Windows-1252 cannot store.
bool VehicleNameToStore(std::string_view utf8, std::string& stored);

// Reads the UTF-8 character at `i` into `c` and moves `i` past it. False for a byte sequence that is not
// UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
bool NextUtf8(std::string_view utf8, size_t& i, char32_t& c);
// The whole text is UTF-8.
bool IsValidUtf8(std::string_view utf8);

// One Unicode character (code point) that Windows-1252 can store, or -1.
int Cp1252ByteFor(char32_t codePoint);
