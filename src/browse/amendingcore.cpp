/*
 * Turns the amend dialog's box texts into checked values and stored values into shown text. The
 * two readers hand back nothing for text they cannot take, which leaves the report to the dialog.
 * ApplyAmend checks nothing itself, so its caller must pass accepted values.
 */
#include "browse/amendingcore.h"

#include "store/oddprocs.h"
#include "store/real48.h"

#include <cmath>

bool AmendLocked(const TripRecord& record) {
    return record.GarbageFlag() != 0 || record.InvalidFlag() != 0;
}

// Garbage wins when both marks are set.
std::string StatusText(const TripRecord& record) {
    if (record.GarbageFlag() != 0) {
        return "Garbage";
    }
    return record.InvalidFlag() != 0 ? "Invalid" : "Valid";
}

std::string AmendNumberText(double value) {
    return PlainFixed(6, 2, value, DecimalSeparator());
}

std::optional<DateWord> ReadAmendDate(std::string_view text, const DateStyle& style) {
    DateWord date = 0;
    std::string error;
    if (!ParseTypedDate(text, style, date, error)) {
        return std::nullopt;
    }
    return date;
}

std::optional<double> ReadAmendNumber(std::string_view text, std::string_view separator) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) {
        trimmed.remove_suffix(1);
    }
    // The trimmed copy serves this test; ParseNumber below gets the text as typed.
    if (trimmed == "." || (!separator.empty() && trimmed == separator)) {
        return 0.0;
    }
    double value = 0;
    if (!ParseNumber(text, value, separator)) {
        return std::nullopt;
    }
    const double rounded = Round48(value);
    // A number that fits a double can exceed Real48's smaller range.
    if (!std::isfinite(rounded)) {
        return std::nullopt;
    }
    return rounded;
}

void ApplyAmend(TripRecord& record, const AmendValues& values) {
    record.SetDistance(values.distance);
    record.SetFuelLitres(values.fuel);
    record.SetFuelCost(values.cost);
    record.SetEntryDate(values.date);
    // Stands until the browser saves the change, which puts today's date here.
    record.SetAmendDate(values.date);
    record.SetDistUnit(values.unit);
}
