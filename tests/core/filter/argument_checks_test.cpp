// The float arguments' ranges: each bound the range includes passes, whether it arrives in
// double precision or already rounded to single precision, and the next float beyond it, NaN
// and values beyond every float do not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/filter/argument_checks.h"
#include "core/filter/filter_error.h"

namespace velmo {
namespace {

// The message of the FilterError the check throws, or "" when it passes.
template <typename Check>
std::string Refusal(Check check) {
  try {
    check();
  } catch (const FilterError& error) {
    return error.what();
  }
  return "";
}

float Below(float bound) { return std::nextafter(bound, -std::numeric_limits<float>::infinity()); }
float Above(float bound) { return std::nextafter(bound, std::numeric_limits<float>::infinity()); }

struct Range {
  const char* name;
  double RestoreArguments::*restoreMember;  // null for ZvBlur's spike
  double low;
  double high;
  const char* message;
};

TEST(ArgumentBounds, EachRangeIncludesItsBoundsInEitherPrecision) {
  const Range ranges[] = {
      {"wn", &RestoreArguments::wn, 0.0001, 0.99,
       "ZvRestore:  wn value must be between 0.0001 and 0.99 only"},
      {"scale", &RestoreArguments::scale, 0.000001, 1000000,
       "ZvZvRestore:scale should be between 0.000001 and 1000000"},
      // The message names 39.99; 40 is the bound.
      {"fr", &RestoreArguments::fr, 0.01, 40.0,
       "ZvRestore: fr value must be between 0.01 and 39.99"},
      {"spike", nullptr, 0.0, 0.5, "ZvBlur:value of spike must be 0.0 to 0.5 only"},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double huge = 1e300;
  for (const Range& r : ranges) {
    const float low = static_cast<float>(r.low);
    const float high = static_cast<float>(r.high);
    const struct {
      const char* what;
      double value;
      bool accepted;
    } cases[] = {
        {"inside", (r.low + r.high) / 2, true},
        {"low bound", r.low, true},
        {"low bound as float", low, true},
        {"high bound", r.high, true},
        {"high bound as float", high, true},
        {"float below the low bound", Below(low), false},
        {"float above the high bound", Above(high), false},
        {"NaN", nan, false},
        {"beyond every float", huge, false},
        {"below every float", -huge, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(r.name) + " " + c.what);
      const std::string expected = c.accepted ? "" : r.message;
      if (r.restoreMember != nullptr) {
        RestoreArguments a;
        a.*r.restoreMember = c.value;
        EXPECT_EQ(Refusal([&] { CheckRestoreArguments(a); }), expected);
      } else {
        for (bool line : {true, false}) {
          BlurArguments a;
          a.line = line;
          a.spike = c.value;
          EXPECT_EQ(Refusal([&] { CheckBlurArguments(a, 720, 288); }), expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmo
