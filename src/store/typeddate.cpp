/*
 * Turns typed text into a packed date and a packed date back into text, both ruled by a DateStyle
 * worked out from a locale's date pattern. ParseTypedDate trims the text, cuts it into digit
 * fields, gives them to day, month and year by their length and the regional order, and leaves the
 * calendar check to MakeDate, which alone writes the caller's date. A refusal returns false with a
 * message that names the accepted forms or the impossible part. No state is kept between calls:
 * the style is passed in each time.
 */
#include "store/typeddate.h"

#include "store/calendar.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdio>

namespace {

// MakeDate's error message spells these two years out as text, so a change of the range has to be
// made there too.
constexpr int FirstYear = 1980;
constexpr int LastYear = 2099;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSeparator(char c) {
    return c == '.' || c == '/' || c == '-';
}

// Callers have already checked that the text is all digits and pass at most four of them, so the
// int cannot overflow.
int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Which field of a date (0 day, 1 month, 2 year) a pattern's letter or conversion stands for; -1 for none.
int FieldOf(char c) {
    // One table serves both kinds of pattern, since DateStyleOf has already stepped over the
    // percent sign: Qt's M and the C library's %m, %b and %B all mean the month.
    switch (c) {
    case 'd':
    case 'e':
        return 0;
    case 'M':
    case 'm':
    case 'b':
    case 'B':
        return 1;
    case 'y':
    case 'Y':
        return 2;
    default:
        return -1;
    }
}

std::string FormRefused(const DateStyle& style) {
    return "type the date as " + DateFormHint(style) + ", as YYYY-MM-DD or as DDMMYY";
}

// The day, month and year of a typed date, checked against the calendar.
bool MakeDate(int day, int month, int year, DateWord& date, std::string& error) {
    if (year < FirstYear || year > LastYear) {
        error = "the year " + std::to_string(year) + " lies outside 1980 to 2099";
        return false;
    }
    // This test has to come before the next one, whose message indexes MonthFullNames with the
    // month.
    if (month < 1 || month > 12) {
        error = "there is no month " + std::to_string(month);
        return false;
    }
    if (!IsCalendarDay(year, month, day)) {
        error =
            "there is no " + std::to_string(day) + " " + MonthFullNames[month] + " " + std::to_string(year);
        return false;
    }
    // The date is written only once every test has passed, so a refused text leaves the caller's
    // value as it was.
    date = PackDate(year, month, day);
    return true;
}

// A year field: four digits as written, two for 2000 to 2099.
bool YearOf(std::string_view field, int& year) {
    // Any other length is refused, not guessed at: "26" gives 2026, but "226" gives false.
    if (field.size() == 4) {
        year = Number(field);
        return true;
    }
    if (field.size() == 2) {
        year = 2000 + Number(field);
        return true;
    }
    return false;
}

} // namespace

DateStyle DateStyleOf(std::string_view pattern) {
    std::array<int, 3> seen{-1, -1, -1}; // fields in the order met
    int count = 0;
    char separator = 0;
    int last = -1;
    // Stopping at the third field keeps the writes to `seen` within its three places.
    for (size_t i = 0; i < pattern.size() && count < 3; ++i) {
        char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            c = pattern[++i];
        } else if (c == '%' || (pattern.find('%') != std::string_view::npos && FieldOf(c) >= 0)) {
            continue; // a C pattern's letters outside conversions are text
        }
        const int field = FieldOf(c);
        if (field < 0) {
            // Only the first plain character after the first field counts: "d. M. yyyy" gives the
            // point, and the blank behind it is ignored.
            if (count == 1 && separator == 0) {
                separator = c;
            }
            continue;
        }
        // A run of one letter is a single field: the second d of "dd" and the later letters of
        // "yyyy" add nothing.
        if (field != last) {
            seen[static_cast<size_t>(count++)] = field;
            last = field;
        }
    }
    DateStyle style;
    style.separator = IsSeparator(separator) ? separator : '/';
    // The first field alone decides the order; a pattern with no field at all falls to day first.
    if (seen[0] == 2) {
        style.order = DayOrder::YearMonthDay;
    } else if (seen[0] == 1) {
        style.order = DayOrder::MonthDayYear;
    } else {
        style.order = DayOrder::DayMonthYear;
    }
    return style;
}

DateStyle SystemDateStyle() {
    // The empty name takes the regional settings from the environment. The locale is a separate
    // object, so the process's own locale stays as it is.
    const locale_t regional = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (regional == static_cast<locale_t>(nullptr)) {
        return {};
    }
    // Copied into a string before freelocale, because the returned pointer may not outlive the
    // locale.
    const std::string pattern = nl_langinfo_l(D_FMT, regional);
    freelocale(regional);
    return pattern.empty() ? DateStyle{} : DateStyleOf(pattern);
}

std::string DateFormHint(const DateStyle& style) {
    const char s = style.separator;
    switch (style.order) {
    case DayOrder::MonthDayYear:
        return std::string("MM") + s + "DD" + s + "YYYY";
    case DayOrder::YearMonthDay:
        return std::string("YYYY") + s + "MM" + s + "DD";
    case DayOrder::DayMonthYear:
        break;
    }
    return std::string("DD") + s + "MM" + s + "YYYY";
}

std::string TypedDateText(DateWord date, const DateStyle& style) {
    if (!IsValidDateWord(date)) {
        return {};
    }
    const CivilDate d = UnpackDate(date);
    // Ten characters and the terminator are needed for a four-digit year.
    char text[16];
    const char s = style.separator;
    switch (style.order) {
    case DayOrder::MonthDayYear:
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", d.month, s, d.day, s, d.year);
        break;
    case DayOrder::YearMonthDay:
        std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", d.year, s, d.month, s, d.day);
        break;
    case DayOrder::DayMonthYear:
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", d.day, s, d.month, s, d.year);
        break;
    }
    return text;
}

bool ParseTypedDate(std::string_view text, const DateStyle& style, DateWord& date, std::string& error) {
    // Only spaces and tabs are dropped. A line break stays and is refused below as a character
    // that is neither digit nor separator.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        error = "no date: " + FormRefused(style);
        return false;
    }
    std::array<std::string_view, 3> fields;
    size_t count = 0;
    size_t start = 0;
    // The loop runs one step past the last character, so that the end of the text closes the last
    // field just as a separator would.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && IsDigit(text[i])) {
            continue;
        }
        if (i < text.size() && !IsSeparator(text[i])) {
            error = "'" + std::string(text) + "' is not a date: " + FormRefused(style);
            return false;
        }
        // Refuses a fourth field and an empty one, as in "3//2026" or "-3-11-2026".
        if (count == 3 || i == start) {
            error = "'" + std::string(text) + "' is not a date: " + FormRefused(style);
            return false;
        }
        fields[count++] = text.substr(start, i - start);
        start = i + 1;
    }
    int day = 0, month = 0, year = 0;
    if (count == 1) {
        const std::string_view digits = fields[0];
        if (digits.size() == 6) {
            // "031126" is 3 November 2026, even where the month normally comes first.
            day = Number(digits.substr(0, 2));
            month = Number(digits.substr(2, 2));
            year = 2000 + Number(digits.substr(4, 2));
        } else if (digits.size() == 8 && style.order == DayOrder::YearMonthDay) {
            year = Number(digits.substr(0, 4));
            month = Number(digits.substr(4, 2));
            day = Number(digits.substr(6, 2));
        } else if (digits.size() == 8) {
            // "11032026" is 3 November where the month comes first and 11 March where the day
            // does.
            const int first = Number(digits.substr(0, 2));
            const int second = Number(digits.substr(2, 2));
            day = style.order == DayOrder::MonthDayYear ? second : first;
            month = style.order == DayOrder::MonthDayYear ? first : second;
            year = Number(digits.substr(4, 4));
        } else {
            error = "'" + std::string(text) + "' is not a date: " + FormRefused(style);
            return false;
        }
        return MakeDate(day, month, year, date, error);
    }
    if (count != 3) {
        error = "'" + std::string(text) + "' is not a date: " + FormRefused(style);
        return false;
    }
    std::string_view dayField, monthField, yearField;
    // A year-first style also takes a short year: "26-11-03" is 3 November 2026. "03.11.2026" in
    // that style puts "2026" in the day field and is refused below for its length.
    if (fields[0].size() == 4 || style.order == DayOrder::YearMonthDay) {
        yearField = fields[0];
        monthField = fields[1];
        dayField = fields[2];
    } else if (style.order == DayOrder::MonthDayYear) {
        monthField = fields[0];
        dayField = fields[1];
        yearField = fields[2];
    } else {
        dayField = fields[0];
        monthField = fields[1];
        yearField = fields[2];
    }
    // YearOf also fills `year` here, so this test has to run before MakeDate is called.
    if (dayField.size() > 2 || monthField.size() > 2 || !YearOf(yearField, year)) {
        error = "'" + std::string(text) + "' is not a date: " + FormRefused(style);
        return false;
    }
    return MakeDate(Number(dayField), Number(monthField), year, date, error);
}

bool DateKeyAccepts(char key) {
    return IsDigit(key) || IsSeparator(key) || key == 8 || key == 9 || key == 127;
}

bool DateTextTypeable(std::string_view text) {
    // An empty text passes, while a blank does not, although ParseTypedDate would trim it.
    if (text.size() > static_cast<size_t>(TypedDateMaxLength)) {
        return false;
    }
    for (const char c : text) {
        if (!IsDigit(c) && !IsSeparator(c)) {
            return false;
        }
    }
    return true;
}

// Counts years from March, so that a leap day falls at the end of its year. For 1 January 1970, y
// is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
long DayNumber(const CivilDate& date) {
    // Days from civil (H. Hinnant's algorithm).
    const int y = date.month <= 2 ? date.year - 1 : date.year;
    // The 399 makes the division round down for negative years too, which keeps yoe within 0 to
    // 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long mp = (date.month + 9) % 12;
    // mp is 0 for March and 11 for February. The fraction gives the days before each month: 0 for
    // March, 31 for April, 61 for May.
    const long doy = (153 * mp + 2) / 5 + date.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
