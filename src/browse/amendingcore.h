#pragma once

#include "store/typeddate.h"

#include "store/records.h"

#include <optional>
#include <string>
#include <string_view>

// The amend dialog's checks and its change to the record, without the window. Texts are Windows-1252
// bytes; numbers are read with the regional decimal separator (a point is always accepted too).

// Records marked invalid or garbage are not amended.
bool AmendLocked(const TripRecord& record);
// "Garbage", "Invalid" or "Valid".
std::string StatusText(const TripRecord& record);
// A number as the dialog shows it: two decimals, at most six significant digits, no padding.
std::string AmendNumberText(double value);

// The date box as a date, typed in `style`'s order, as YYYY-MM-DD or as DDMMYY (ParseTypedDate); nothing
// when it is not one (empty, short, no such day).
std::optional<DateWord> ReadAmendDate(std::string_view text, const DateStyle& style = {});
// A number box, rounded to a Real48. A lone decimal point reads as 0 (the key filter lets one through).
// Nothing when the text is not a number or too large to store.
std::optional<double> ReadAmendNumber(std::string_view text, std::string_view separator);

struct AmendValues {
    DateWord date = 0;
    double distance = 0;
    double fuel = 0;
    double cost = 0;
    uint16_t unit = 0;
};

// Writes the checked values; the notes, the marks and the cost mode stay as they are.
void ApplyAmend(TripRecord& record, const AmendValues& values);
