#pragma once
// Reading numbers from header fields and option text, and quoting untrusted
// text in messages.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// Parses text made only of decimal digits (no sign, no spaces) whose value is
// at most max. Returns false for empty text, any other character or a value
// above max; value is set only on success.
bool ParseDecimal(std::string_view text, int64_t max, int64_t* value);

// A frame rate as a fraction.
struct Rate {
  unsigned numerator;
  unsigned denominator;
};

// Parses a frame rate given as an integer ("25"), a decimal of up to nine
// digits ("29.97") or a fraction with '/' or ':' ("30000/1001"). Numerator
// and denominator must be positive and fit in 31 bits; the result is reduced.
// Returns false otherwise.
bool ParseRate(std::string_view text, Rate* rate);

// text made safe to show in a message: bytes outside printable ASCII become
// '?', and text longer than 40 bytes is cut with "...".
std::string Printable(std::string_view text);

}  // namespace velmo
