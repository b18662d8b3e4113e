#include "store/calendar.h"

#include "store/oddprocs.h"

#include <cstdio>

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int Days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : Days[month];
}

bool IsCalendarDay(int year, int month, int day) {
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

std::string ReportDateText(const CivilDate& date, std::string_view monthName) {
    char day[8];
    std::snprintf(day, sizeof day, "%02d", date.day);
    return std::string(day) + " " + std::string(monthName) + " " + std::to_string(date.year);
}

std::string ReportDateText(const CivilDate& date) {
    return ReportDateText(date, SystemReportMonthName(date.month));
}
