#pragma once

#include "store/records.h"

#include <string>
#include <string_view>

// The calendar, once for the whole program: which days exist, and the ISO and report forms of a date.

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
