#pragma once

#include "store/records.h"

#include <string>
#include <string_view>

// The calendar, once for the whole program: which days exist, the stored date word read from a typed
// date and today, and every text of a date (the stored date, the ISO form, the reports' date line).

// The Gregorian rule (2000 is a leap year, 2100 is not).
bool IsLeapYear(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);
// A day that the calendar has.
bool IsCalendarDay(int year, int month, int day);
// A stored date word that names a real day; no date (32 or less) is none. Damaged files can hold date
// words whose month or day is out of range.
bool IsCalendarDate(DateWord date);
// "2024-03-05"; "" for a date word that is not a calendar day.
std::string IsoDateText(DateWord date);

// The date at the top of every clipboard and command-line report: "05 Mar 2024", the month as
// `monthName` (three letters: ReportMonthName of the windows' or the C library's locale).
std::string ReportDateText(const CivilDate& date, std::string_view monthName);
// The same with the month as the command line's reports name it (SystemReportMonthName).
std::string ReportDateText(const CivilDate& date);

inline constexpr const char* MonthAbbrevs[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* MonthFullNames[13] = {"",        "January",  "February", "March",  "April",
                                                   "May",     "June",     "July",     "August", "September",
                                                   "October", "November", "December"};
// The most days each month can have, February of a leap year included: a typed day beyond it is a bad
// day, and 29 February of a common year is refused by the calendar instead.
inline constexpr int MonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Shown for a date word above 32 whose month field is 0 or 13 to 15 (only a damaged file holds one).
inline constexpr const char* BadDateText = "Bad Date";

// The date word of a calendar date; 0 when the year lies outside 1980 to 2099.
DateWord DateWordOf(const CivilDate& date);

// A DateWord, or an error code: 1 fewer than six characters, 2 bad day, 3 bad month, 4 29 Feb in a
// year that is not a leap year.
DateWord ParseEntryDate(std::string_view text);

// "05 Jan 2004", or with a nonzero style "05 January 2004"; "Not Valid" for 32 or less.
std::string DateText(DateWord date, int style);
// "05-Jan-04"; "Not Valid" for 32 or less.
std::string DateTextShort(DateWord date);
// "050104"; "000000" for 32 or less. Always six characters.
std::string DateEntryText(DateWord date);

// The month name of a report's date line: the regional short name (UTF-8) when it is three characters
// that Windows-1252 holds, else the English three-letter name, so that the line keeps its width.
// Windows-1252 bytes.
std::string ReportMonthName(int month, std::string_view regionalName);
// The C library's short name of the month under the user's LC_TIME, for the command line; empty when
// there is none.
std::string SystemShortMonthName(int month);
// ReportMonthName of the C library's name: the command line's reports.
std::string SystemReportMonthName(int month);
