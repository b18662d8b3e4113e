#pragma once

#include "store/records.h"

#include <string>
#include <string_view>

// Date and text helpers shared by every window. Texts are Windows-1252 bytes or plain ASCII.

inline constexpr const char* MonthAbbrevs[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* MonthFullNames[13] = {"",        "January",  "February", "March",  "April",
                                                   "May",     "June",     "July",     "August", "September",
                                                   "October", "November", "December"};
inline constexpr int MonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Shown for a date word above 32 whose month field is 0 or 13 to 15 (only a damaged file holds one).
inline constexpr const char* BadDateText = "Bad Date";

// 0 when the year lies outside 1980 to 2099.
DateWord TodayDate(const CivilDate& today);

// A DateWord, or an error code: 1 fewer than six characters, 2 bad day, 3 bad month, 4 29 Feb in a
// year that is not a leap year.
DateWord ParseEntryDate(std::string_view text);

// "05 Jan 2004", or with a nonzero style "05 January 2004"; "Not Valid" for 32 or less.
std::string DateText(DateWord date, int style);
// "05-Jan-04"; "Not Valid" for 32 or less.
std::string DateTextShort(DateWord date);
// "050104"; "000000" for 32 or less. Always six characters.
std::string DateEntryText(DateWord date);

// The decimal separator of the user's regional settings, used by FormatFixed and FixedText. The program
// sets it once at start from the locale; it is a point until then.
void SetDecimalSeparator(std::string separator);
const std::string& DecimalSeparator();

// Fixed-point text: the exact value rounded to at most `width` significant digits, then to `decimals`
// places, halves away from zero; padded on the left with spaces to `width`, never cut. A value whose
// integer part has more digits than `width` is written in exponent form.
std::string FormatFixed(int width, int decimals, double value);
std::string FormatFixed(int width, int decimals, double value, std::string_view separator);
// The same text without the padding.
std::string FixedDigits(int precision, int decimals, double value, std::string_view separator);

std::string PadLeft(std::string_view text, int width);
std::string PadRight(std::string_view text, int width);

// -0.009 < value < 0.009, both bounds strict.
inline bool IsNearZero(double value) {
    return value > -0.009 && value < 0.009;
}

// The key filters: true when the typed character may go into the box. A caller that gets false
// beeps and swallows the key. `boxText` is the box's whole current text; the key is taken as appended.
constexpr char KeyBackspace = 8;
constexpr char KeyTab = 9;
// Delete arrives as character 127: it edits the box like backspace and is no typed character.
constexpr char KeyDelete = 127;
bool RealKeyAccepts(std::string_view boxText, char key, double limit);
bool DigitKeyAccepts(char key);

// Reads a number typed into a box: leading and trailing blanks allowed, an optional sign, digits with
// one decimal point. The point is always accepted, and so is the regional separator when it differs.
// False for anything that is not a number (a point alone, an empty text).
bool ParseNumber(std::string_view text, double& value, std::string_view regionalSeparator = ".");
// "'%s' is not a valid floating point value" with the text.
std::string NotANumberMessage(std::string_view text);
