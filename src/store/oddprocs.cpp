/*
 * Writes numbers as decimal text and reads them back from typed text, with separators kept for the
 * whole process. PlainFixed goes through AppendPlainFixed, which tries integer arithmetic in
 * AppendFixedFast and falls back on the big numbers of LongHandFixed; both must give the same
 * text, so a change of rounding in one belongs in the other. A value is rounded twice, first to
 * `precision` significant digits and then to `decimals` places. ParseNumber reads input, and the
 * checks of real-number boxes rest on it. Set the separators before text is made or read; until
 * then the decimal separator is a point.
 */
#include "store/oddprocs.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "store/cp1252.h"
#include "store/real48.h"

namespace {

std::string& SeparatorStorage() {
    static std::string separator = ".";
    return separator;
}

// A non-negative big integer in base 10^9, least significant limb first.
class BigDecimal {
public:
    // The loop body runs once even for zero, so there is at least one limb and Digits can call
    // back().
    explicit BigDecimal(uint64_t v) {
        do {
            limbs_.push_back(static_cast<uint32_t>(v % Base));
            v /= Base;
        } while (v != 0);
    }
    // Each product must fit 64 bits with its carry: a limb is below 10^9 and the largest factor
    // used is 5^13 = 1220703125, giving about 1.2 x 10^18. A factor above some 1.8 x 10^10 could
    // overflow unnoticed.
    void Multiply(uint64_t factor) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint64_t product = limb * factor + carry;
            limb = static_cast<uint32_t>(product % Base);
            carry = product / Base;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<uint32_t>(carry % Base));
            carry /= Base;
        }
    }
    // Lower limbs are padded to nine digits, since their leading zeros count: the limbs 5 and 1,
    // lowest first, read 1000000005.
    std::string Digits() const {
        std::string out = std::to_string(limbs_.back());
        char group[10];
        for (size_t i = limbs_.size() - 1; i-- > 0;) {
            std::snprintf(group, sizeof group, "%09u", limbs_[i]);
            out += group;
        }
        return out;
    }

private:
    static constexpr uint64_t Base = 1000000000;
    std::vector<uint32_t> limbs_;
};

// |value| = 0.digits x 10^point exactly, digits without leading zeros.
struct Decimal {
    std::string digits;
    int point = 0;
};

// frexp and ldexp give a whole 53-bit mantissa, which is halved while it is even and the exponent
// negative, to keep the big numbers short. 0.375 becomes 3 x 2^-3, then 3 x 125 = 375 with three
// decimals, so its point is 0.
Decimal ExactDecimal(double magnitude) {
    int exp2 = 0;
    const double fraction = std::frexp(magnitude, &exp2);
    auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    exp2 -= 53;
    while ((mantissa & 1) == 0 && exp2 < 0) {
        mantissa >>= 1;
        ++exp2;
    }
    BigDecimal n(mantissa);
    int fracDigits = 0;
    if (exp2 >= 0) {
        for (int left = exp2; left > 0; left -= 29) {
            n.Multiply(uint64_t{1} << std::min(left, 29));
        }
    } else {
        // Dividing by 2^k is multiplying by 5^k and moving the point k places, so the expansion
        // ends exactly. Thirteen fives at a time keep the factor within what Multiply can take.
        fracDigits = -exp2;
        for (int left = -exp2; left > 0; left -= 13) {
            uint64_t factor = 1;
            for (int k = 0; k < std::min(left, 13); ++k) {
                factor *= 5;
            }
            n.Multiply(factor);
        }
    }
    Decimal d;
    d.digits = n.Digits();
    d.point = static_cast<int>(d.digits.size()) - fracDigits;
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the magnitude.
void RoundDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) {
        return;
    }
    // The first digit lies beyond the one that decides the rounding, so the result is zero. At
    // keep = 0 the first digit does decide: 0.06 to one place goes up to 0.1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (!up) {
        return;
    }
    // Nines turn to zeros until a digit can take the carry. If none can, a 1 goes in front: 996
    // kept to two digits becomes 100 with the point one further, one digit more than `keep`.
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') {
        d.digits[i] = '0';
        --i;
    }
    if (i >= 0) {
        ++d.digits[i];
    } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    }
}

bool AllZero(const std::string& digits) {
    return digits.find_first_not_of('0') == std::string::npos;
}

} // namespace

void SetDecimalSeparator(std::string separator) {
    SeparatorStorage() = std::move(separator);
}

namespace {

std::string& GroupStorage() {
    static std::string group;
    return group;
}

} // namespace

void SetRegionalSeparators(std::string decimal, std::string group) {
    SeparatorStorage() = std::move(decimal);
    GroupStorage() = std::move(group);
}

const std::string& GroupSeparator() {
    return GroupStorage();
}

std::string RegionalFigure(double value, int decimals) {
    return GroupedText(12, decimals, value, DecimalSeparator(), GroupSeparator());
}

std::string GroupedText(int precision, int decimals, double value, std::string_view decimalSeparator,
                        std::string_view groupSeparator) {
    const std::string plain = PlainFixed(precision, decimals, value, decimalSeparator);
    if (plain.find('E') != std::string::npos) {
        return plain;
    }
    const size_t begin = plain.starts_with('-') ? 1 : 0;
    size_t end = begin;
    while (end < plain.size() && plain[end] >= '0' && plain[end] <= '9') {
        ++end;
    }
    std::string out = plain.substr(0, begin);
    for (size_t i = begin; i < end; ++i) {
        // Counts from the right: in 1234567 six digits remain at the 2 and three at the 5, giving
        // 1,234,567 with a comma. The test on `begin` keeps a separator from standing before the
        // first digit.
        if (i > begin && (end - i) % 3 == 0) {
            out += groupSeparator;
        }
        out += plain[i];
    }
    out.append(plain, end, std::string::npos);
    return out;
}

const std::string& DecimalSeparator() {
    return SeparatorStorage();
}

namespace {

// The exact decimal expansion, rounded as the text says: every value, at the cost of big numbers.
std::string LongHandFixed(int precision, int decimals, double value, std::string_view separator) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    }
    if (precision < 1) {
        precision = 1;
    }
    Decimal d;
    if (value != 0) {
        d = ExactDecimal(std::fabs(value));
        RoundDigits(d, precision);
    }
    std::string out;
    // Tested after rounding, as a carry can lengthen the integer part. 9999 at precision 3 has
    // become the digits 1000 with point 5; the resize drops the extra zero and the text is
    // 1.00E+04.
    if (!d.digits.empty() && d.point > precision) {
        // Too many integer digits for the precision: exponent form, as the fixed form would mislead.
        d.digits.resize(precision, '0');
        if (value < 0) {
            out += '-';
        }
        out += d.digits[0];
        if (precision > 1) {
            out += separator;
            out.append(d.digits, 1, std::string::npos);
        }
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "E+%02d", d.point - 1);
        return out + exponent;
    }
    // This second rounding works on digits already rounded once, and it shows: 2.449 at precision
    // 3 with one decimal becomes 2.45 and then 2.5, not 2.4.
    if (!d.digits.empty()) {
        RoundDigits(d, d.point + decimals);
    }
    auto digitAt = [&d](int position) {
        return position >= 0 && position < static_cast<int>(d.digits.size()) ? d.digits[position] : '0';
    };
    // The sign waits for the rounding, so -0.004 to two places reads 0.00.
    if (value < 0 && !d.digits.empty() && !AllZero(d.digits)) {
        out += '-';
    }
    if (d.digits.empty() || d.point <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < d.point; ++i) {
            out += digitAt(i);
        }
    }
    if (decimals > 0) {
        out += separator;
        for (int i = 0; i < decimals; ++i) {
            out += d.digits.empty() ? '0' : digitAt(d.point + i);
        }
    }
    return out;
}

// floor(m x 2^e x 10^s), exactly, while it fits in 128 bits; false when it would not.
bool ScaledFloor(uint64_t m, int e, int s, unsigned __int128& out) {
    // 10^s is 5^s x 2^s, so for a positive s only the fives are multiplied in and the twos join
    // the binary exponent. Bits are lost in the last shift alone, which makes the result a true
    // floor.
    unsigned __int128 x = m;
    if (s >= 0) {
        if (s > 32) { // 5^32 x 2^53 still fits
            return false;
        }
        for (int i = 0; i < s; ++i) {
            x *= 5;
        }
        const int shift = e + s;
        if (shift >= 0) {
            // Bits that would leave the top are looked for before the shift. A zero shift is let
            // through first, because shifting a 128-bit value by 128 is undefined.
            if (shift > 0 && (shift >= 128 || (x >> (128 - shift)) != 0)) {
                return false;
            }
            out = x << shift;
        } else {
            out = -shift >= 128 ? 0 : x >> -shift;
        }
        return true;
    }
    if (s < -38) {
        return false;
    }
    if (e >= 0) {
        if (e > 70) {
            return false;
        }
        x <<= e;
    } else {
        // Cutting the fraction before the division does no harm: dividing a floor by a whole
        // number and flooring again gives the floor of the exact quotient.
        x = -e >= 128 ? 0 : x >> -e;
    }
    unsigned __int128 power = 1;
    for (int i = 0; i < -s; ++i) {
        power *= 10;
    }
    out = x / power;
    return true;
}

// Indexed by the exponent, up to 10^19, the largest power of ten that 64 bits hold.
constexpr uint64_t Powers10[] = {1ULL,
                                 10ULL,
                                 100ULL,
                                 1000ULL,
                                 10000ULL,
                                 100000ULL,
                                 1000000ULL,
                                 10000000ULL,
                                 100000000ULL,
                                 1000000000ULL,
                                 10000000000ULL,
                                 100000000000ULL,
                                 1000000000000ULL,
                                 10000000000000ULL,
                                 100000000000000ULL,
                                 1000000000000000ULL,
                                 10000000000000000ULL,
                                 100000000000000000ULL,
                                 1000000000000000000ULL,
                                 10000000000000000000ULL};

// The fixed form for the magnitudes that figures have, from the first precision + 1 significant digits
// of the exact value (the only ones either rounding looks at) in integer arithmetic: the same text as
// the long-hand path below, without its big numbers. False, with nothing written, where it does not
// apply (zero, very large or small values, the exponent form).
bool AppendFixedFast(std::string& out, int precision, int decimals, double value,
                     std::string_view separator) {
    const double magnitude = std::fabs(value);
    // The range is negated so that NaN fails it too. Precision and decimals adding up to 18 at
    // most keep `units` within 64 bits, and the short separator keeps the text within its buffer.
    if (!(magnitude >= 1e-6 && magnitude < 1e17) || precision > 17 || decimals < 0 ||
        precision + decimals > 18 || separator.size() > 8) {
        return false;
    }
    // magnitude = mantissa x 2^exp2, a normal number in this range.
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // 1075 is the exponent bias of 1023 plus 52, because the mantissa is taken as a whole number.
    const int exp2 = static_cast<int>(bits >> 52) - 1075;
    // point: the number of integer digits, first estimated from the binary exponent (log10 2 per bit),
    // then corrected against the exact digits.
    int point = static_cast<int>(std::floor((exp2 + 52) * 0.30102999566398120)) + 1;
    uint64_t first = 0; // the first precision + 1 significant digits, cut off
    // For 1000 the binary exponent 9 gives 9 x 0.30103 = 2.7, an estimate of 3 digits; the scaled
    // value is then one digit too long and the point moves to 4. Four tries without a fit leave
    // the value to the long way.
    for (int attempt = 0;; ++attempt) {
        unsigned __int128 scaled = 0;
        if (attempt == 4 || !ScaledFloor(mantissa, exp2, precision + 1 - point, scaled)) {
            return false;
        }
        if (scaled >= Powers10[precision + 1]) {
            ++point;
        } else if (scaled < Powers10[precision]) {
            --point;
        } else {
            first = static_cast<uint64_t>(scaled);
            break;
        }
    }
    if (point > precision) {
        return false; // exponent form
    }
    // To precision significant digits: the value is kept x 10^(point - precision).
    uint64_t kept = first / 10 + (first % 10 >= 5 ? 1 : 0);
    const int scale = point - precision;
    // 999.6 at precision 3 rounds to a `kept` of 1000, whose four integer digits exceed the
    // precision; LongHandFixed then writes 1.00E+03.
    if (kept == Powers10[precision] && point + 1 > precision) {
        return false; // the carry makes the integer part too long: exponent form
    }
    // Then to `decimals` places: the value is hundredths (for two places) in `units`.
    uint64_t units = 0;
    if (scale + decimals >= 0) {
        units = kept * Powers10[scale + decimals];
    } else {
        // 12.5 at precision 8 has kept 12500000 and scale -6; with two decimals four digits are
        // cut, leaving 1250 for 12.50. The highest digit cut decides the rounding. A cut above 19
        // is longer than `kept` itself, so `units` stays 0.
        const int cut = -(scale + decimals);
        if (cut <= 19) {
            units = kept / Powers10[cut] + ((kept / Powers10[cut - 1]) % 10 >= 5 ? 1 : 0);
        }
    }
    // Built in place and appended once: at most a sign, 19 digits, the separator and the decimals.
    char text[64];
    char* end = text;
    if (value < 0 && units != 0) {
        *end++ = '-';
    }
    end = std::to_chars(end, text + 24, units / Powers10[decimals]).ptr;
    if (decimals > 0) {
        end = std::copy(separator.begin(), separator.end(), end);
        char* const places = end;
        end = std::to_chars(places, places + 20, units % Powers10[decimals]).ptr;
        const auto written = static_cast<int>(end - places);
        // 1205 hundredths split into 12 and 5; the 5 moves right and a zero fills the gap, giving
        // 12.05.
        if (written < decimals) {
            // Leading zeros of the decimals: the digits move right.
            std::copy_backward(places, end, places + decimals);
            std::fill(places, places + (decimals - written), '0');
            end = places + decimals;
        }
    }
    out.append(text, end);
    return true;
}

} // namespace

std::string PlainFixed(int precision, int decimals, double value, std::string_view separator) {
    std::string out;
    AppendPlainFixed(out, precision, decimals, value, separator);
    return out;
}

// Adds to `text` without clearing it. The precision is raised to 1 first because the fast path
// uses it as a table index. That path leaves `text` alone when it answers false, so the long way
// can append without doubling anything.
void AppendPlainFixed(std::string& text, int precision, int decimals, double value,
                      std::string_view separator) {
    if (precision < 1) {
        precision = 1;
    }
    if (AppendFixedFast(text, precision, decimals, value, separator)) {
        return;
    }
    text += LongHandFixed(precision, decimals, value, separator);
}

// `width` serves as the precision too: 12.5 at width 8 with two decimals is 12.50 after three
// spaces. The text can outgrow the width, as PadLeft does not cut.
std::string PaddedFixed(int width, int decimals, double value, std::string_view separator) {
    return PadLeft(PlainFixed(width, decimals, value, separator), width);
}

std::string PaddedFixed(int width, int decimals, double value) {
    return PaddedFixed(width, decimals, value, DecimalSeparator());
}

std::string PadLeft(std::string_view text, int width) {
    std::string out;
    if (static_cast<int>(text.size()) < width) {
        out.assign(width - text.size(), ' ');
    }
    out += text;
    return out;
}

std::string PadRight(std::string_view text, int width) {
    std::string out(text);
    if (static_cast<int>(out.size()) < width) {
        out.append(width - out.size(), ' ');
    }
    return out;
}

bool RealKeyAccepts(std::string_view boxText, char key, double limit) {
    return RealKeyLeaves(std::string(boxText) + key, key, limit);
}

// `after` is the text as it would stand once the key is taken. Only the key is tested here for
// being a digit or separator; ParseNumber judges the text, and so refuses a second separator.
bool RealKeyLeaves(std::string_view after, char key, double limit) {
    if (key == KeyBackspace || key == KeyTab) {
        return true;
    }
    // The point, or the regional separator's key: a German keypad's decimal key types a comma.
    const std::string& regional = DecimalSeparator();
    auto separator = [&regional](char c) { return c == '.' || (regional.size() == 1 && c == regional[0]); };
    if (!separator(key) && (key < '0' || key > '9')) {
        return false;
    }
    std::string wouldBe(after);
    if (!wouldBe.empty() && separator(wouldBe.back())) {
        wouldBe += '0'; // so that "12." is checked as 12.0 and a point alone as zero
    }
    wouldBe.resize(std::min<size_t>(wouldBe.size(), 12));
    double value = 0;
    if (!ParseNumber(wouldBe, value, DecimalSeparator())) {
        return false;
    }
    return Round48(value) <= limit;
}

bool DigitKeyAccepts(char key) {
    return key == KeyBackspace || key == KeyTab || (key >= '0' && key <= '9');
}

// Text without digits passes, so an empty box or a lone separator is accepted without a number
// being read. The regional separator may be several bytes long here.
bool RealTextTypeable(std::string_view text, double limit) {
    const std::string& regional = DecimalSeparator();
    int separators = 0;
    bool digits = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits = true;
            ++i;
        } else if (text[i] == '.') {
            ++separators;
            ++i;
        } else if (!regional.empty() && text.substr(i, regional.size()) == regional) {
            ++separators;
            i += regional.size();
        } else {
            return false; // signs, blanks, letters: no key types them
        }
    }
    if (separators > 1) {
        return false;
    }
    double value = 0;
    return !digits || (ParseNumber(text, value, regional) && Round48(value) <= limit);
}

bool DigitTextTypeable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Shortens the caller's view in place: outer blanks go first, then one sign. ` -5 ` leaves `5` and
// answers true; in `- 5` the blank after the sign stays, and ParseNumber refuses it.
bool TakeSignedText(std::string_view& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return negative;
}

// Works on its own copy of the view and sets `value` only on success, so a refused text leaves the
// caller's number as it was.
bool ParseNumber(std::string_view text, double& value, std::string_view regionalSeparator) {
    const bool negative = TakeSignedText(text);
    // The digits with a point for the decimal separator; no figure a person writes is this long.
    char normal[256];
    size_t length = 0;
    int digits = 0;
    bool point = false;
    while (!text.empty()) {
        if (length >= sizeof normal) {
            return false;
        }
        const char c = text.front();
        if (c >= '0' && c <= '9') {
            normal[length++] = c;
            ++digits;
            text.remove_prefix(1);
        } else if (!point && c == '.') {
            normal[length++] = '.';
            point = true;
            text.remove_prefix(1);
        } else if (!point && !regionalSeparator.empty() &&
                   text.substr(0, regionalSeparator.size()) == regionalSeparator) {
            normal[length++] = '.';
            point = true;
            text.remove_prefix(regionalSeparator.size());
        } else {
            // A second separator ends here too, so grouped text such as 1.234,5 is refused.
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    double parsed = 0;
    // from_chars ignores the locale and expects a point, hence the swap of the regional separator
    // above. It is given no sign; the minus is put on afterwards.
    const auto result = std::from_chars(normal, normal + length, parsed);
    if (result.ec != std::errc()) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

std::string NotANumberMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}
