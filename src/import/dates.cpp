/*
 * Reads the date text of a row into a packed calendar date, and settles whether a file's dates run
 * day, month or year first. SettleDateOrder asks the options, then the layout, then the rows
 * themselves through ProveDateOrder, and leaves a question in the plan when none of them decides.
 * The order has to be settled before rows are parsed, because ParseImportDate refuses 03/04/2024
 * without one. Proving and parsing split a date with the same helpers, in which -1 marks a part
 * that cannot be read.
 */
#include "import/dates.h"

#include "import/findtable.h"
#include "import/messages.h"

#include "store/calendar.h"
#include "store/oddprocs.h"

#include <algorithm>

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks neither for digits nor for overflow: callers test for digits first and pass four at most.
int DigitsValue(std::string_view digits) {
    int n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
    }
    return n;
}

// Splits "a<sep>b<sep>c" into three parts.
bool SplitInThree(std::string_view s, char sep, std::string_view& a, std::string_view& b,
                  std::string_view& c) {
    const size_t first = s.find(sep);
    if (first == std::string_view::npos) {
        return false;
    }
    const size_t second = s.find(sep, first + 1);
    // A third separator refuses the text, so "1-2-3-4" is no date.
    if (second == std::string_view::npos || s.find(sep, second + 1) != std::string_view::npos) {
        return false;
    }
    a = s.substr(0, first);
    b = s.substr(first + 1, second - first - 1);
    c = s.substr(second + 1);
    return true;
}

// Gives 1 to 12, or 0 for no month. Case is ignored, and only the first three letters or the whole
// name match; a length between the two gives 0.
int MonthOfName(std::string_view name) {
    if (name.size() < 3) {
        return 0;
    }
    for (int m = 1; m <= 12; ++m) {
        const std::string_view full = MonthFullNames[m];
        if (name.size() > full.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            same = Lower(name[i]) == Lower(full[i]);
        }
        if (same && (name.size() == 3 || name.size() == full.size())) {
            return m;
        }
    }
    return 0;
}

// A two- or four-digit year.
int YearOf(std::string_view digits) {
    if (!AllDigits(digits) || (digits.size() != 2 && digits.size() != 4)) {
        return -1;
    }
    // Two digits always fall in this century: "24" is 2024 and "99" is 2099.
    return digits.size() == 2 ? 2000 + DigitsValue(digits) : DigitsValue(digits);
}

// Lets 0 and numbers up to 99 through; the calendar check in ParseImportDate refuses those that
// are no day or month.
int DayOrMonth(std::string_view digits) {
    return AllDigits(digits) && digits.size() <= 2 ? DigitsValue(digits) : -1;
}

// The date without a time after it ("2024-03-05 08:30", "2024-03-05T08:30:00", "06/06/2021 0:00").
std::string_view DatePart(std::string_view text) {
    std::string_view s = Trim(text);
    const size_t time = s.find(':');
    if (time != std::string_view::npos) {
        // Cuts at the last space or "T" before the first colon, so the spaces in a date such as "5
        // Mar 2024 08:30" survive. With neither before the colon, the text stays whole.
        const size_t cut = s.find_last_of(" T", time);
        if (cut != std::string_view::npos) {
            s = Trim(s.substr(0, cut));
        }
    }
    return s;
}

// The three numbers of an a/b/yyyy, a.b.yyyy or a-b-c date, one separator throughout.
bool NumericParts(std::string_view s, std::string_view& a, std::string_view& b, std::string_view& c) {
    // One pass: digits, a separator, digits, the same separator, digits, and nothing else.
    auto digitsAt = [&s](size_t from) {
        size_t end = from;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') {
            ++end;
        }
        return end;
    };
    const size_t aEnd = digitsAt(0);
    if (aEnd == 0 || aEnd >= s.size()) {
        return false;
    }
    const char sep = s[aEnd];
    if (sep != '/' && sep != '.' && sep != '-') {
        return false;
    }
    const size_t i = aEnd + 1;
    const size_t bEnd = digitsAt(i);
    // The second separator must equal the first: "1/2-2024" is refused.
    if (bEnd == i || bEnd >= s.size() || s[bEnd] != sep) {
        return false;
    }
    const size_t cEnd = digitsAt(bEnd + 1);
    if (cEnd == bEnd + 1 || cEnd != s.size()) {
        return false;
    }
    a = s.substr(0, aEnd);
    b = s.substr(i, bEnd - i);
    c = s.substr(bEnd + 1);
    return true;
}

// The order of a date format such as "M/d/yyyy", "dd.MM.yyyy" or "yyyy-MM-dd".
DateOrder OrderOfFormat(std::string_view format) {
    // The first day, month or year letter decides: "yyyy-MM-dd" is settled at its first "y".
    for (char c : format) {
        if (c == 'd' || c == 'D') {
            return DateOrder::Dmy;
        }
        if (c == 'M') {
            return DateOrder::Mdy;
        }
        if (c == 'y' || c == 'Y') {
            return DateOrder::Ymd;
        }
    }
    return DateOrder::Unknown;
}

} // namespace

// Writes `date` only on success and `reason` only on failure. The order matters only to numeric
// dates that do not start with a four-digit year.
bool ParseImportDate(std::string_view text, DateOrder order, DateWord& date, std::string& reason) {
    const std::string_view whole = Trim(text);
    const std::string_view s = DatePart(whole);
    int day = -1, month = -1, year = -1;
    std::string_view a, b, c;
    if (AllDigits(s) && s.size() == 6) {
        // DDMMYY, the form the entry boxes take.
        day = DigitsValue(s.substr(0, 2));
        month = DigitsValue(s.substr(2, 2));
        year = 2000 + DigitsValue(s.substr(4, 2));
    } else if (NumericParts(s, a, b, c) && a.size() == 4) {
        // Four digits in front can only be the year, so month and day follow whatever the order
        // says.
        year = DigitsValue(a);
        month = DayOrMonth(b);
        day = DayOrMonth(c);
    } else if (NumericParts(s, a, b, c)) {
        const int first = DayOrMonth(a);
        const int second = DayOrMonth(b);
        year = YearOf(c);
        // Equal numbers, as in 05/05/2024, give the same date either way and need no order.
        if (first >= 0 && second >= 0 && first != second && order != DateOrder::Dmy &&
            order != DateOrder::Mdy) {
            reason = "the date " + Quoted(whole) + " reads two ways, day first or month first";
            return false;
        }
        // Under Mdy, 3/25/2024 has first 3 and second 25, which gives day 25 and month 3.
        day = order == DateOrder::Mdy ? second : first;
        month = order == DateOrder::Mdy ? first : second;
    } else if (SplitInThree(s, '-', a, b, c) || SplitInThree(s, ' ', a, b, c)) {
        day = DayOrMonth(a);
        month = MonthOfName(b);
        // Turns "no such month" into the -1 that the check below reports as an unreadable form.
        month = month == 0 ? -1 : month;
        year = YearOf(c);
    }
    // Also catches text that matched no form, since all three start at -1.
    if (day < 0 || month < 0 || year < 0) {
        reason = whole.empty() ? "no date" : "the date " + Quoted(whole) + " is not in a form Milebook reads";
        return false;
    }
    if (!IsCalendarDay(year, month, day)) {
        reason = "the date " + Quoted(whole) + " does not exist";
        return false;
    }
    // Only four-digit years can fail here, as two-digit ones become 2000 to 2099.
    if (year < 1980 || year > 2107) {
        reason = "the date " + Quoted(whole) + " lies outside 1980 to 2107";
        return false;
    }
    date = PackDate(year, month, day);
    return true;
}

// Goes through the column once, keeping the first line that proves each order. Texts that are not
// three numbers, such as dates with month names, prove nothing.
DateOrderProof ProveDateOrder(const std::vector<const CsvRow*>& rows, size_t column) {
    DateOrderProof proof;
    int dayLine = 0, monthLine = 0;
    bool yearFirst = false;
    for (const CsvRow* row : rows) {
        if (column >= row->fields.size()) {
            continue;
        }
        std::string_view a, b, c;
        if (!NumericParts(DatePart(row->fields[column]), a, b, c)) {
            continue;
        }
        if (a.size() == 4) {
            yearFirst = true;
            proof.yearFirst = true;
            continue;
        }
        proof.dayOrMonthFirst = true;
        const int first = DayOrMonth(a);
        const int second = DayOrMonth(b);
        if (first < 0 || second < 0) {
            continue;
        }
        // A number above 12 cannot be a month: 25/03 proves day first, 03/25 month first.
        if (first > 12 && second <= 12 && dayLine == 0) {
            dayLine = row->line;
        } else if (second > 12 && first <= 12 && monthLine == 0) {
            monthLine = row->line;
        } else if (first <= 12 && second <= 12 && first != second) {
            // 03/04 reads two ways, so the order must be proved by some other row.
            proof.needed = true;
        }
    }
    if (dayLine != 0 && monthLine != 0) {
        proof.error = "the dates are day first on line " + std::to_string(dayLine) +
                      " but month first on line " + std::to_string(monthLine);
    } else if (dayLine != 0) {
        proof.order = DateOrder::Dmy;
    } else if (monthLine != 0) {
        proof.order = DateOrder::Mdy;
    } else if (!proof.needed) {
        // With year-first dates beside ones like 05/05/2024, Ymd reads both.
        proof.order = yearFirst ? DateOrder::Ymd : DateOrder::Dmy; // no date reads two ways
    }
    return proof;
}

bool SettleDateOrder(const CsvFile& file, const Layout* layout, const std::vector<const CsvRow*>& rows,
                     size_t dateColumn, const ImportOptions& options, DateOrder& order, ImportPlan& plan) {
    order = options.dateOrder;
    if (order == DateOrder::Unknown && layout != nullptr) {
        order = layout->dateOrder;
        if (order == DateOrder::Unknown && *layout->dateFormatAt != '\0') {
            // A missing format value becomes empty text, which gives Unknown and leaves the
            // decision to the rows.
            order = OrderOfFormat(MetadataValue(file, layout->dateFormatAt).value_or(""));
        }
    }
    if (order != DateOrder::Unknown) {
        return true;
    }
    const DateOrderProof proof = ProveDateOrder(rows, dateColumn);
    if (proof.order != DateOrder::Unknown && proof.error.empty()) {
        order = proof.order;
        return true;
    }
    plan.fileError =
        !proof.error.empty() ? proof.error : "no date shows whether the dates are day first or month first";
    plan.question = ImportQuestion::DateOrder;
    if (proof.dayOrMonthFirst) {
        // Replaces the list, so it has to come before the year-first order is appended.
        plan.dateOrders = {DateOrder::Dmy, DateOrder::Mdy};
    }
    if (proof.yearFirst) {
        plan.dateOrders.push_back(DateOrder::Ymd);
    }
    return false;
}
