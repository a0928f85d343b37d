/*
 * Turns digits into bounded integers and frame rates into reduced fractions, and filters text for
 * messages. ParseRate splits its text at a separator or a decimal point, hands the parts to
 * ParseDecimal and leaves the final checks and the reduction to MakeRate. The caller's result is
 * written only once the whole text has been accepted.
 */
#include "cli/io/field_text.h"

#include <numeric>

namespace velmo {

bool ParseDecimal(std::string_view text, int64_t max, int64_t* value) {
  if (text.empty()) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > max) return false;  // checked per digit, so v never overflows
  }
  *value = v;
  return true;
}

namespace {

constexpr int64_t kMaxRateTerm = 0x7fffffff;

bool MakeRate(int64_t num, int64_t den, Rate* rate) {
  if (num <= 0 || den <= 0) return false;
  // Reduced before the range check, so a fraction is judged by its lowest terms: 2500/100 has gcd
  // 100 and becomes 25/1.
  const int64_t g = std::gcd(num, den);
  num /= g;
  den /= g;
  if (num > kMaxRateTerm || den > kMaxRateTerm) return false;
  *rate = {static_cast<unsigned>(num), static_cast<unsigned>(den)};
  return true;
}

}  // namespace

bool ParseRate(std::string_view text, Rate* rate) {
  // Split at the first separator; a second one ends up in the denominator, where ParseDecimal
  // refuses it as a non-digit.
  const size_t sep = text.find_first_of("/:");
  int64_t num = 0;
  int64_t den = 1;
  if (sep != std::string_view::npos) {
    return ParseDecimal(text.substr(0, sep), kMaxRateTerm, &num) &&
           ParseDecimal(text.substr(sep + 1), kMaxRateTerm, &den) && MakeRate(num, den, rate);
  }
  const size_t point = text.find('.');
  if (point == std::string_view::npos) {
    return ParseDecimal(text, kMaxRateTerm, &num) && MakeRate(num, 1, rate);
  }
  // "29.97" is 2997/100 exactly; nine significant digits keep both terms in range.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);
  // Digits on both sides count, leading zeros included, so den reaches at most 10^9 and w * den +
  // f stays below that. ".25" passes as 25/100, reduced to 1/4; "25." does not.
  if (whole.size() + fraction.size() > 9 || fraction.empty()) return false;
  int64_t w = 0;
  int64_t f = 0;
  if (!whole.empty() && !ParseDecimal(whole, kMaxRateTerm, &w)) return false;
  if (!ParseDecimal(fraction, kMaxRateTerm, &f)) return false;
  for (size_t i = 0; i < fraction.size(); ++i) den *= 10;
  return MakeRate(w * den + f, den, rate);
}

std::string Printable(std::string_view text) {
  constexpr size_t kMaxShown = 40;
  std::string out;
  for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes are judged one at a time, so a two-byte UTF-8 character shows as two question marks.
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (text.size() > kMaxShown) out += "...";
  return out;
}

}  // namespace velmo
