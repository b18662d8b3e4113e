#pragma once

#include "store/records.h"

#include <string>
#include <string_view>

// Dates as people type them: in the order and with the separator of their regional settings
// (03.11.2026, 11/03/2026, 2026-11-03), the year written first in any locale, or as the six digits
// DDMMYY of old. One reader for every box and option that takes a date, so that none of them ever cuts
// a date to a wrong year: a text it cannot read whole is refused with the reason.

enum class DayOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct DateStyle {
    DayOrder order = DayOrder::DayMonthYear;
    char separator = '/';
    bool operator==(const DateStyle&) const = default;
};

// The style of a regional short date pattern, Qt's ("dd.MM.yyyy", "M/d/yy") or the C library's
// ("%d.%m.%Y", "%m/%d/%y"): the order its day, month and year come in and the separator after its first
// field. A separator other than a point, a slash or a dash (a letter, as in Japanese) reads as a slash.
DateStyle DateStyleOf(std::string_view pattern);
// The style of the C library's LC_TIME (the command line's): DD/MM/YYYY where it has none.
DateStyle SystemDateStyle();

// "DD.MM.YYYY", "MM/DD/YYYY", "YYYY-MM-DD": the form a date box shows.
std::string DateFormHint(const DateStyle& style);
// A date in that form, "03.11.2026"; "" for no date.
std::string TypedDateText(DateWord date, const DateStyle& style);

// The longest text a date can be typed as (" 2026-11-03 " trimmed is ten characters).
inline constexpr int TypedDateMaxLength = 10;

// Reads a typed date. Blanks around it are dropped. Accepted:
// - three fields split by a point, a slash or a dash (any of them, whatever the regional one): a first
//   field of four digits is the year, then month and day; otherwise the fields come in the regional
//   order. Day and month take one or two digits; the year four, or two for 2000 to 2099;
// - six digits: DDMMYY, day first in every locale, as the program has always read them;
// - eight digits: the regional order with a four-digit year (YYYYMMDD where the year comes first).
// The year must lie within 1980 to 2099 (what the log's dates can hold). False with `error` saying why
// ("there is no 31 April 2026"); `date` is then left alone.
bool ParseTypedDate(std::string_view text, const DateStyle& style, DateWord& date, std::string& error);

// The key filter of a date box: digits, the three separators, and the editing keys (backspace, Tab,
// delete) pass. A whole text pasted into one: the same characters, at most TypedDateMaxLength.
bool DateKeyAccepts(char key);
bool DateTextTypeable(std::string_view text);

// Whole days from 1 January 1970 (negative before it), for how far apart two dates are.
long DayNumber(const CivilDate& date);
