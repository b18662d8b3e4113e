#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Outside text (notes, vehicle names, folders, a file's fields) on its way to a terminal or into the log.
// A control character could retitle a terminal, clear it, plant a link or break a line that a script
// reads, so none reaches either raw: typed text holding one is refused, imported text has it replaced,
// and whatever is printed shows it escaped.

// A control character: C0 (below 0x20), DEL, or C1 (U+0080 to U+009F), as Unicode code points. The
// Windows-1252 bytes 0x80 to 0x9F are mostly printable characters (€, ‚, …) and so are not controls,
// except the five unassigned ones, which stand for C1 controls.
constexpr bool IsControlChar(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// UTF-8 text as it is printed: a backslash doubled, \e for ESC, \n, \r, \t, \xHH for another C0 control
// or DEL, \u00HH for a C1 control, and \xHH for a byte that is not UTF-8 (0x80 and above, so never taken
// for a control). Everything else is kept, so the escape can be read back unambiguously.
std::string EscapedText(std::string_view utf8);
// A stored text (Windows-1252) as it is printed: EscapedText of its UTF-8.
std::string EscapedStored(std::string_view cp1252);
// EscapedText of at most `maxChars` characters: a longer text is cut, never inside an escape or a
// character, and ends in "...". Reads no further than it needs, so a huge field costs nothing.
std::string EscapedCut(std::string_view utf8, size_t maxChars);

// The first control character of the UTF-8 text, escaped ("\e"), or empty when it holds none.
std::string FirstControl(std::string_view utf8);

// The last guard before a terminal, for a message already made of escaped pieces: any control character
// still in it escaped as EscapedText does, the line feeds that end its lines kept when `keepLineFeeds`.
// Backslashes are left alone, since the pieces have escaped theirs.
std::string ControlsShown(std::string_view text, bool keepLineFeeds = false);

// The character an import stores in place of one the log cannot hold, or of a control character. A
// line break or tab becomes a space instead, so a note written over two lines stays readable.
inline constexpr char ReplacementChar = '?';

// What TextToStore replaced.
struct StoreReplacements {
    int unstorable = 0; // characters outside Windows-1252
    int controls = 0;   // control characters
    bool Any() const { return unstorable + controls > 0; }
};

// A text of an imported file as Milebook.dbf stores it: Windows-1252, every control character and every
// character Windows-1252 cannot hold replaced (`utf8` false: the text is Windows-1252 already). A byte
// that is not UTF-8 counts as unstorable.
StoreReplacements TextToStore(std::string_view text, bool utf8, std::string& stored);
