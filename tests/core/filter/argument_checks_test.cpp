// The float arguments' ranges: each bound the range includes passes, whether it arrives in
// double precision or already rounded to single precision, and the next float beyond it, NaN
// and values beyond every float do not. A clip without picture (a side of 0) is refused with a
// message that says so, before any check or design divides by its sides or ranges over them:
// by the common clip check of every script function and by each filter's factory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/deblur/deblur_factory.h"
#include "core/filter/argument_checks.h"
#include "core/filter/blur_filter.h"
#include "core/filter/filter_error.h"
#include "core/filter/restore_filter.h"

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

constexpr PictureFormat kGray{ColorFamily::Gray, false, false, {SampleType::UInt8, 8}, 0, 0};
constexpr PictureFormat kYuv420{ColorFamily::Yuv, false, false, {SampleType::UInt8, 8}, 1, 1};
constexpr PictureFormat kYuy2{ColorFamily::Yuv, true, false, {SampleType::UInt8, 8}, 1, 0};
constexpr PictureFormat kRgb{ColorFamily::Rgb, false, false, {SampleType::Float32, 32}, 0, 0};

TEST(EmptyPicture, TheClipCheckRefusesItBeforeTheSizeAndFieldChecks) {
  const struct {
    const char* what;
    PictureFormat format;
    int width;
    int height;
    const char* message;  // after the function's name
  } cases[] = {
      {"0x0", kGray, 0, 0, ": the clip has no picture (width 0, height 0)"},
      {"0x8", kYuv420, 0, 8, ": the clip has no picture (width 0, height 8)"},
      {"64x0", kYuv420, 64, 0, ": the clip has no picture (width 64, height 0)"},
      {"RGB 0x4", kRgb, 0, 4, ": the clip has no picture (width 0, height 4)"},
      {"negative", kGray, -4, 8, ": the clip has no picture (width -4, height 8)"},
  };
  const struct {
    const FunctionDescription& function;
    const char* name;
  } functions[] = {{RestoreFunction(), "ZvRestore"},
                   {BlurFunction(), "ZvBlur"},
                   {DeblurFunction(), "ZvDeblur"}};
  for (const auto& f : functions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.name) + " " + c.what);
      // Frame-based, and no side a multiple of 4 where one is 1: those checks come later.
      EXPECT_EQ(Refusal([&] {
                  CheckInputClip(f.function, c.format, "Y8", c.width, c.height, false);
                }),
                f.name + std::string(c.message));
    }
  }
  // One sample in every plane is a picture.
  EXPECT_EQ(Refusal([] { CheckInputClip(DeblurFunction(), kYuv420, "", 2, 2, false); }),
            "");
  EXPECT_EQ(Refusal([] { CheckInputClip(DeblurFunction(), kGray, "", 1, 1, true); }), "");
}

// The factories refuse it themselves, before their arguments and the design are looked at,
// whatever an adapter checked before.
TEST(EmptyPicture, EveryFilterFactoryRefusesItFirst) {
  const struct {
    int width;
    int height;
  } sizes[] = {{0, 0}, {0, 8}, {64, 0}};
  for (const auto& s : sizes) {
    const std::string size = "(width " + std::to_string(s.width) + ", height " +
                             std::to_string(s.height) + ")";
    SCOPED_TRACE(size);
    EXPECT_EQ(Refusal([&] {
                MakeRestoreFilter({true, 0.05f, 2, 2, 1.0f, 10.0f}, {s.width, s.height, false});
              }),
              "ZvRestore: the clip has no picture " + size);
    EXPECT_EQ(Refusal([&] { MakeBlurFilter({true, 0, 2, 0.0f}, {s.width, s.height, false}); }),
              "ZvBlur: the clip has no picture " + size);
    // An x out of its range would be refused next.
    EXPECT_EQ(Refusal([&] {
                MakeDeblurFilter({true, 99, 2, -1.0, "sparse", 6, 0.0, "", true}, {s.width, s.height, false});
              }),
              "ZvDeblur: the clip has no picture " + size);
  }
}

}  // namespace
}  // namespace velmo
