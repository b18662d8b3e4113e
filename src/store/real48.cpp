#include "store/real48.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t FractionMask52 = (uint64_t{1} << 52) - 1;

// Rounds an IEEE double to the Real48 grid. Returns the Real48 exponent byte (0 for zero) and the 39-bit
// fraction, or exponent -1 for a value the format cannot hold.
struct Encoded {
    int exponent;
    uint64_t fraction;
    bool negative;
};

inline Encoded Encode(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    int exp11 = static_cast<int>((bits >> 52) & 0x7FF);
    if (exp11 == 0) {
        return {0, 0, false}; // zero, or a subnormal far below the smallest Real48
    }
    if (exp11 == 0x7FF) {
        return {-1, 0, negative};
    }
    // Add one half of the last kept bit (bit 13) and truncate: ties go away from zero.
    uint64_t mantissa = (bits & FractionMask52) + (uint64_t{1} << 12);
    if (mantissa >> 52) {
        mantissa = 0;
        ++exp11;
    }
    const int exponent = exp11 - 1023 + 129;
    if (exponent <= 0) {
        return {0, 0, false};
    }
    if (exponent > 255) {
        return {-1, 0, negative};
    }
    return {exponent, (mantissa & FractionMask52) >> 13, negative};
}

inline double Decode(int exponent, uint64_t fraction, bool negative) {
    if (exponent == 0) {
        return 0.0;
    }
    const uint64_t bits =
        (uint64_t{negative} << 63) | (static_cast<uint64_t>(exponent - 129 + 1023) << 52) | (fraction << 13);
    return std::bit_cast<double>(bits);
}

} // namespace

double ReadReal48(const uint8_t* bytes) {
    const uint64_t fraction = uint64_t{bytes[1]} | uint64_t{bytes[2]} << 8 | uint64_t{bytes[3]} << 16 |
                              uint64_t{bytes[4]} << 24 | uint64_t{bytes[5] & 0x7Fu} << 32;
    return Decode(bytes[0], fraction, (bytes[5] & 0x80) != 0);
}

bool WriteReal48(double value, uint8_t* bytes) {
    const Encoded e = Encode(value);
    if (e.exponent < 0) {
        return false;
    }
    if (e.exponent == 0) {
        std::memset(bytes, 0, 6);
        return true;
    }
    bytes[0] = static_cast<uint8_t>(e.exponent);
    bytes[1] = static_cast<uint8_t>(e.fraction);
    bytes[2] = static_cast<uint8_t>(e.fraction >> 8);
    bytes[3] = static_cast<uint8_t>(e.fraction >> 16);
    bytes[4] = static_cast<uint8_t>(e.fraction >> 24);
    bytes[5] = static_cast<uint8_t>(((e.fraction >> 32) & 0x7F) | (e.negative ? 0x80 : 0));
    return true;
}

double Round48(double value) {
    const Encoded e = Encode(value);
    if (e.exponent < 0) {
        if (value != value) {
            return value;
        }
        return e.negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    }
    return Decode(e.exponent, e.fraction, e.negative);
}
