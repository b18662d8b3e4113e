#pragma once

#include "store/calendar.h"
#include "store/records.h"

#include <string>
#include <string_view>

// Numbers as text, shared by every window: fixed-point texts, padding, the key filters of the number
// boxes and the reading of a typed number. Texts are Windows-1252 bytes or plain ASCII. The date texts
// are in calendar.h, included here for the windows that write both.

// The decimal separator of the user's regional settings, used by PaddedFixed and PanelFigure. The program
// sets it once at start from the locale; it is a point until then.
void SetDecimalSeparator(std::string separator);
const std::string& DecimalSeparator();
// Both separators of the regional settings, set once at start: every window and summary writes its
// grouped figures with them (the command line groups nothing: its group separator stays empty).
void SetRegionalSeparators(std::string decimal, std::string group);
const std::string& GroupSeparator();

// Fixed text (precision, decimals) with the integer digits grouped in threes by `groupSeparator`.
std::string GroupedText(int precision, int decimals, double value, std::string_view decimalSeparator,
                        std::string_view groupSeparator);
// A figure as the regional settings write it: their decimal separator and thousands grouping.
std::string RegionalFigure(double value, int decimals);

// Fixed-point text: the exact value rounded to at most `width` significant digits, then to `decimals`
// places, halves away from zero; padded on the left with spaces to `width`, never cut. A value whose
// integer part has more digits than `width` is written in exponent form.
std::string PaddedFixed(int width, int decimals, double value);
std::string PaddedFixed(int width, int decimals, double value, std::string_view separator);
// The same text without the padding.
std::string PlainFixed(int precision, int decimals, double value, std::string_view separator);
// The same text appended to `text`, for a caller that writes many (the CSV export).
void AppendPlainFixed(std::string& text, int precision, int decimals, double value,
                      std::string_view separator);

std::string PadLeft(std::string_view text, int width);
std::string PadRight(std::string_view text, int width);

// -0.009 < value < 0.009, both bounds strict.
inline bool IsNearZero(double value) {
    return value > -0.009 && value < 0.009;
}

// The key filters: true when the typed character may go into the box. A caller that gets false
// beeps and swallows the key. `boxText` is the box's whole current text; the key is taken as appended.
// The number the text makes is read with a point or the regional separator, since a box the program
// filled holds the regional one.
constexpr char KeyBackspace = 8;
constexpr char KeyTab = 9;
// Delete arrives as character 127: it edits the box like backspace and is no typed character.
constexpr char KeyDelete = 127;
bool RealKeyAccepts(std::string_view boxText, char key, double limit);
// The same for a key typed anywhere in the box: `after` is the box's text as the key would leave it (the
// key at the caret, in place of any selected text). The key may be the point or the regional separator.
bool RealKeyLeaves(std::string_view after, char key, double limit);
bool DigitKeyAccepts(char key);

// Whole texts that the key filters would have let the user type, for text pasted or dropped into a box:
// digits with at most one decimal separator (a point, or the regional one) and a value within the limit;
// digits only. An empty text passes both.
bool RealTextTypeable(std::string_view text, double limit);
bool DigitTextTypeable(std::string_view text);

// Reads a number typed into a box: leading and trailing blanks allowed, an optional sign, digits with
// one decimal point. The point is always accepted, and so is the regional separator when it differs.
// False for anything that is not a number (a point alone, an empty text).
bool ParseNumber(std::string_view text, double& value, std::string_view regionalSeparator = ".");
// How a typed number's text starts to be read: the blanks (spaces, tabs) at both ends are dropped, then
// one leading sign; true when that sign was a minus.
bool TakeSignedText(std::string_view& text);
// "'%s' is not a valid floating point value" with the text.
std::string NotANumberMessage(std::string_view text);
