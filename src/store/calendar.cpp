/*
 * Decides which days exist and converts dates between typed text, the packed date word and display
 * text. The functions that take a date word test it with IsValidDateWord before unpacking it, and
 * those that look up a month name also check the month, since a damaged word can carry one outside
 * the tables. ReportDateText starts from a CivilDate instead and, when given no month name, gets
 * one from the C library's locale, with English as the fallback.
 */
#include "store/calendar.h"

#include "store/cp1252.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) {
        return 0;
    }
    // MonthDays holds 29 for February, so only a common year's February has to be lowered.
    return month == 2 && !IsLeapYear(year) ? 28 : MonthDays[month];
}

bool IsCalendarDay(int year, int month, int day) {
    // A month outside 1 to 12 has a length of 0 here, which no day from 1 upwards can meet.
    return day >= 1 && day <= DaysInMonth(year, month);
}

bool IsCalendarDate(DateWord date) {
    if (!IsValidDateWord(date)) {
        return false;
    }
    const CivilDate d = UnpackDate(date);
    return IsCalendarDay(d.year, d.month, d.day);
}

std::string IsoDateText(DateWord date) {
    if (!IsCalendarDate(date)) {
        return {};
    }
    const CivilDate d = UnpackDate(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

DateWord DateWordOf(const CivilDate& date) {
    if (date.year < 1980 || date.year > 2099) {
        return 0;
    }
    return PackDate(date.year, date.month, date.day);
}

namespace {

// A two-character field read like a decimal integer entry: leading blanks skipped, stopping at the first
// character that is not a digit; no digit at all reads as 0.
int FieldValue(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') {
        ++i;
    }
    int value = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        value = value * 10 + (field[i] - '0');
        ++i;
    }
    return value;
}

std::string TwoDigits(int value) {
    // Adding 100 after the remainder keeps years before 2000 right: 1985 arrives as -15 and comes
    // out as "85".
    value = ((value % 100) + 100) % 100;
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

} // namespace

DateWord ParseEntryDate(std::string_view text) {
    if (text.size() < 6) {
        return 1;
    }
    // The month is checked before the day because it indexes MonthDays below. A blank field reads
    // as 0 and so ends here with code 3.
    const int month = FieldValue(text.substr(2, 2));
    if (month < 1 || month > 12) {
        return 3;
    }
    const int day = FieldValue(text.substr(0, 2));
    if (day < 1 || day > MonthDays[month]) {
        return 2;
    }
    const int year = FieldValue(text.substr(4, 2));
    if (!IsCalendarDay(2000 + year, month, day)) {
        return 4;
    }
    // "050104" gives (24 << 9) + (1 << 5) + 5 = 12325. The smallest result, 1 January 2000, is
    // 10273, so a date cannot be confused with the codes 1 to 4.
    return static_cast<DateWord>(((year + 20) << 9) + (month << 5) + day);
}

std::string DateText(DateWord date, int style) {
    if (!IsValidDateWord(date)) {
        return "Not Valid";
    }
    const CivilDate d = UnpackDate(date);
    if (d.month < 1 || d.month > 12) {
        return BadDateText;
    }
    return TwoDigits(d.day) + " " + (style != 0 ? MonthFullNames[d.month] : MonthAbbrevs[d.month]) + " " +
           std::to_string(d.year);
}

std::string DateTextShort(DateWord date) {
    if (!IsValidDateWord(date)) {
        return "Not Valid";
    }
    const CivilDate d = UnpackDate(date);
    if (d.month < 1 || d.month > 12) {
        return BadDateText;
    }
    return TwoDigits(d.day) + "-" + MonthAbbrevs[d.month] + "-" + TwoDigits(d.year - 2000);
}

std::string DateEntryText(DateWord date) {
    if (!IsValidDateWord(date)) {
        return "000000";
    }
    const CivilDate d = UnpackDate(date);
    // No month table is indexed, so a damaged month such as 13 is simply printed and the text
    // keeps its six characters.
    return TwoDigits(d.day) + TwoDigits(d.month) + TwoDigits(d.year - 2000);
}

std::string ReportMonthName(int month, std::string_view regionalName) {
    if (month < 1 || month > 12) {
        return {};
    }
    std::string bytes;
    // The length is taken after the conversion: "Mär" is four bytes in UTF-8 but three here, and
    // is kept. An empty name fails the test and gives the English one.
    if (Utf8ToCp1252(regionalName, bytes) && bytes.size() == 3) {
        return bytes;
    }
    return MonthAbbrevs[month];
}

std::string SystemShortMonthName(int month) {
    if (month < 1 || month > 12) {
        return {};
    }
    const locale_t regional = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (regional == static_cast<locale_t>(nullptr)) {
        return {};
    }
    // The name is copied into the string before freelocale, as the C library's text may not
    // outlive its locale.
    std::string name = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + month - 1), regional);
    freelocale(regional);
    return name;
}

std::string SystemReportMonthName(int month) {
    return ReportMonthName(month, SystemShortMonthName(month));
}

std::string ReportDateText(const CivilDate& date, std::string_view monthName) {
    char day[8];
    std::snprintf(day, sizeof day, "%02d", date.day);
    return std::string(day) + " " + std::string(monthName) + " " + std::to_string(date.year);
}

std::string ReportDateText(const CivilDate& date) {
    return ReportDateText(date, SystemReportMonthName(date.month));
}
