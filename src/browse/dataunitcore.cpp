/*
 * Finds trips by their note text and turns a stored trip into figures, panel texts and a clipboard
 * report, without touching a window. A search folds its text once into a NotePattern and tests
 * that one pattern against each record it reads into the caller's buffer. WorkOutFigures fills a
 * BrowserFigures that BrowserReport later prints, so it has to run for a record before that record
 * is reported. Nothing is remembered between calls: the database position, the buffer and the
 * figures belong to the caller.
 */
#include "browse/dataunitcore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <charconv>
#include <cstdio>

namespace {

// Plain byte arithmetic keeps the result independent of the locale. Accented Windows-1252 letters
// are not folded, so a search for "é" does not find "É".
inline char FoldLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string Fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = FoldLetter(c);
    }
    return out;
}

std::string Digits(int precision, int decimals, double value) {
    return PlainFixed(precision, decimals, value, DecimalSeparator());
}

} // namespace

NotePattern::NotePattern(std::string_view text) : folded_(Fold(text)) {}

// Folds each note into a stack buffer and looks for the already folded pattern in it, so a long
// scan needs no allocation per record. The copy relies on NoteView returning at most NoteCapacity
// bytes.
int NotePattern::Match(const TripRecord& record) const {
    if (folded_.empty()) {
        return 0;
    }
    for (int k = 1; k <= 3; ++k) {
        const std::string_view note = record.NoteView(k);
        if (note.size() < folded_.size()) {
            continue;
        }
        char folded[TripRecord::NoteCapacity];
        for (size_t i = 0; i < note.size(); ++i) {
            folded[i] = FoldLetter(note[i]);
        }
        if (std::string_view(folded, note.size()).find(folded_) != std::string_view::npos) {
            return k;
        }
    }
    return 0;
}

int MatchNotes(const TripRecord& record, std::string_view searchText) {
    return NotePattern(searchText).Match(record);
}

// Alternates between a fast sequential run and a single read by number. With after = 1, five
// records and a failing fast read at 3, it reads 2 in sequence, 3 through ReadRecord, then seeks
// to 4 and goes on. Each pass either ends the scan or moves n forward, so it terminates. When
// after is already the last record, the buffer is left untouched.
FoundNote FindNextNote(Database& db, int after, std::string_view searchText, TripRecord& buffer) {
    const NotePattern pattern(searchText);
    const int last = db.LastRecordNumber();
    int n = after + 1;
    while (n <= last) {
        db.SeekRecord(n);
        for (; n <= last; ++n) {
            if (!db.ReadNextRecord(buffer)) {
                break;
            }
            if (const int line = pattern.Match(buffer)) {
                return {n, line};
            }
        }
        if (n > last) {
            break;
        }
        // The fast read stopped early: read this record the reporting way and carry on behind it.
        db.ReadRecord(n, buffer);
        if (const int line = pattern.Match(buffer)) {
            return {n, line};
        }
        ++n;
    }
    return {};
}

bool WorkOutFigures(BrowserFigures& shown, const TripRecord& record, double tankSize) {
    shown.StoredDistance = record.Distance();
    shown.Miles = record.Distance();
    shown.Fuel = record.FuelLitres();
    shown.Cost = record.FuelCost();
    shown.Tank = tankSize;
    // Tested before the conversion, so on this early return Miles still holds the distance in the
    // record's own unit. Clearing Results removes the figures of the record shown before.
    if (IsNearZero(shown.Miles) || IsNearZero(shown.Fuel)) {
        shown.Results = {};
        return false;
    }
    shown.Miles = DistanceInMiles(record.Distance(), record.DistUnit());
    shown.Results = ComputeBrowserResults(shown.Miles, shown.Fuel, shown.Cost, shown.Tank);
    return true;
}

std::string DistanceText(const TripRecord& record) {
    return Digits(6, 2, record.Distance()) + (record.DistUnit() != 0 ? "  Kms" : "  Miles");
}

std::string FuelText(const TripRecord& record, const Units& units) {
    return Digits(6, 2, FromLitres(record.FuelLitres(), units.fuel)) + "  " + FuelUnitShort(units.fuel) + ".";
}

std::string CostText(const TripRecord& record, const Units& units) {
    return units.currency + " " + Digits(6, 2, record.FuelCost());
}

// The upper limit is applied first, so an empty file still gives 1: (9, 5) gives 5, (0, 5) gives 1
// and (3, 0) gives 1.
int StartRecordNo(int currentRecord, int lastRecord) {
    if (currentRecord > lastRecord) {
        currentRecord = lastRecord;
    }
    return currentRecord < 1 ? 1 : currentRecord;
}

std::optional<long long> ReadRecordNumber(std::string_view text) {
    const bool negative = TakeSignedText(text);
    // from_chars would accept a minus sign itself, so without this test a second sign, as in
    // "--5", could slip through.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects both a number too large for long long and text left over behind the digits, such as
    // "12a".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string BrowserReport(const BrowserFigures& shown, uint16_t distUnit, const HeaderRecord& header,
                          std::string_view dateText, std::optional<std::string> vehicleName) {
    const ResultsSet& r = shown.Results;
    const Units units = UnitsOf(header);
    // Labels and number widths add up to 28 columns, like the rules: "Fuel Used " takes 10, the
    // padded unit 7 and the figure 11. A changed label needs its width adjusted too. The trip line
    // prints StoredDistance, not Miles, because its label follows the record's own unit.
    const std::string lines[15] = {
        PadRight(vehicleName.value_or(header.VehicleName()), 19) + std::string(dateText),
        "---------- Totals ----------",
        std::string("Trip ") + (distUnit == 0 ? "Miles:     " : "Kilometres:") +
            PaddedFixed(12, 2, shown.StoredDistance),
        "Fuel Used " + PadRight(FuelUnitShort(units.fuel) + ":", 7) +
            PaddedFixed(11, 2, FromLitres(shown.Fuel, units.fuel)),
        "Fuel Cost " + PadRight(CurrencyWord(units) + ":", 7) + PaddedFixed(11, 2, shown.Cost),
        "Tank Size " + PadRight(FuelUnitShort(units.fuel) + ":", 7) +
            PaddedFixed(11, 2, FromLitres(header.TankSize(), units.fuel)),
        "--------- Results ----------",
        EconomyReportLabel(units.economy) + PaddedFixed(9, 2, EconomyOf(r, units.economy)),
        "Miles Per Litre:   " + PaddedFixed(9, 2, r.MilesPerLitre),
        "Kilometres Per Ltr:" + PaddedFixed(9, 2, r.KmPerLitre),
        "Cost Per 100 Miles:" + PaddedFixed(9, 2, r.CostPer100Miles),
        "Cost Per 100 Kmtrs:" + PaddedFixed(9, 2, r.CostPer100Km),
        "Max Miles Per Tank:" + PaddedFixed(9, 0, r.MaxMilesPerTank),
        "Max Kmtrs Per Tank:" + PaddedFixed(9, 0, r.MaxKmPerTank),
        "----------------------------",
    };
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}
