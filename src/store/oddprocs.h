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
// The number the text makes is read with a point or the regional separator, since a box the program
// filled holds the regional one.
constexpr char KeyBackspace = 8;
constexpr char KeyTab = 9;
// Delete arrives as character 127: it edits the box like backspace and is no typed character.
constexpr char KeyDelete = 127;
bool RealKeyAccepts(std::string_view boxText, char key, double limit);
bool DigitKeyAccepts(char key);

// Whole texts that the key filters would have let the user type, for text pasted or dropped into a box:
// digits with at most one decimal separator (a point, or the regional one) and a value within the limit;
// digits only. An empty text passes both.
bool RealTextTypeable(std::string_view text, double limit);
bool DigitTextTypeable(std::string_view text);

// The month name of a report's date line: the regional short name (UTF-8) when it is three characters
// that Windows-1252 holds, else the English three-letter name, so that the line keeps its width.
// Windows-1252 bytes.
std::string ReportMonthName(int month, std::string_view regionalName);
// The C library's short name of the month under the user's LC_TIME, for the command line; empty when
// there is none.
std::string SystemShortMonthName(int month);
// ReportMonthName of the C library's name: the command line's reports.
std::string SystemReportMonthName(int month);

// Reads a number typed into a box: leading and trailing blanks allowed, an optional sign, digits with
// one decimal point. The point is always accepted, and so is the regional separator when it differs.
// False for anything that is not a number (a point alone, an empty text).
bool ParseNumber(std::string_view text, double& value, std::string_view regionalSeparator = ".");
// "'%s' is not a valid floating point value" with the text.
std::string NotANumberMessage(std::string_view text);
