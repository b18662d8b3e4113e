#pragma once

#include <cstdint>

// The 6-byte real of the database file: byte 0 biased exponent (bias 129, 0 means zero), bytes 1-5 a 39-bit
// fraction with the sign in the top bit of byte 5. Values in memory are doubles that hold a Real48 value
// exactly; Round48 is the one function that brings a computed double back onto that grid.

using Real48Bytes = uint8_t[6];

// Exact: every Real48 is a double.
double ReadReal48(const uint8_t* bytes);

// Rounds to 39 fraction bits, ties away from zero. Underflow gives +0. Returns false (and writes nothing)
// when the value is too large for the format or is not finite.
bool WriteReal48(double value, uint8_t* bytes);

// The nearest Real48 value, as WriteReal48 then ReadReal48 would give it. Overflow gives an infinity of
// the value's sign: an error value that never compares as a plausible figure.
double Round48(double value);
