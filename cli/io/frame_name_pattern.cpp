/*
 * Splits a path around its one frame-number conversion, and puts a number back between the halves
 * to name a frame. The parser gathers literal text as it scans: what it holds when the conversion
 * turns up becomes the prefix, and what it gathers afterwards the suffix.
 */
#include "cli/io/frame_name_pattern.h"

#include "runtime/error.h"

namespace velmo {

namespace {

// Length of a conversion "%d" or "%0Nd" at text[at] (a '%'), or 0; sets
// *digits to N.
size_t ConversionLength(const std::string& text, size_t at, int* digits) {
  size_t i = at + 1;
  *digits = 0;
  if (i < text.size() && text[i] == '0') {
    ++i;
    const size_t first = i;
    while (i < text.size() && i < first + 2 && text[i] >= '0' && text[i] <= '9') {
      *digits = *digits * 10 + (text[i] - '0');
      ++i;
    }
    // "%0d" lacks a width and is no conversion. Neither is "%4d", which fails the test for 'd'
    // below because a width needs its leading zero.
    if (i == first) return 0;
  }
  if (i >= text.size() || text[i] != 'd') return 0;
  return i + 1 - at;
}

}  // namespace

bool ParseFrameNamePattern(const std::string& path, FrameNamePattern* pattern) {
  FrameNamePattern parsed;
  std::string text;
  bool found = false;
  bool stray = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      text += path[i];
      continue;
    }
    if (i + 1 < path.size() && path[i + 1] == '%') {
      text += '%';
      ++i;
      continue;
    }
    int digits;
    const size_t length = ConversionLength(path, i, &digits);
    if (length == 0 || found) {
      stray = true;
      text += '%';
      continue;
    }
    found = true;
    parsed.prefix = text;
    parsed.digits = digits;
    text.clear();
    // The loop's own ++i makes the last step: "%04d" has length 4, so i moves by 3 here.
    i += length - 1;
  }
  // Tested before stray, so a path with stray percent signs but no conversion, such as "50%.png",
  // is a plain name and not an error.
  if (!found) return false;
  if (stray) {
    throw Error(path +
                ": a frame name takes one %d (or %0Nd, e.g. %04d); write %% for a percent sign");
  }
  parsed.suffix = text;
  *pattern = parsed;
  return true;
}

std::string FrameFileName(const FrameNamePattern& pattern, int n) {
  std::string digits = std::to_string(n);
  // Pads but never cuts: with 4 digits, 7 gives "0007" and 12345 stays whole.
  if (static_cast<int>(digits.size()) < pattern.digits) {
    digits.insert(0, pattern.digits - digits.size(), '0');
  }
  return pattern.prefix + digits + pattern.suffix;
}

}  // namespace velmo
