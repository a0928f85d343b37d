// ZvDeblur's argument checks and their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/filter/argument_checks.h"
#include "core/filter/filter_error.h"
#include "core/script/deblur_function.h"

namespace velmo {
namespace {

std::string Message(const DeblurArguments& a) {
  try {
    CheckDeblurArguments(a);
  } catch (const FilterError& error) {
    return error.what();
  }
  return "";
}

TEST(DeblurArguments, ChecksInOrderWithMessages) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    DeblurArguments arguments;
    const char* message;
  } const cases[] = {
      {{}, ""},
      {{true, 50, -50, 255.0, "smooth", 20}, ""},
      {{true, 0, 1, -1.0, "SPARSE", 1}, ""},
      {{false, 1, 0, -1e30, "Smooth", 6}, ""},
      {{true, -1, 2, -1.0, "sparse", 6}, "ZvDeblur: x must be between 0 and 50"},
      {{true, 51, 2, -1.0, "sparse", 6}, "ZvDeblur: x must be between 0 and 50"},
      {{true, 2, -51, -1.0, "sparse", 6}, "ZvDeblur: y must be between -50 and 50"},
      {{true, 2, 51, -1.0, "sparse", 6}, "ZvDeblur: y must be between -50 and 50"},
      {{true, 0, 0, -1.0, "sparse", 6}, "ZvDeblur: a line needs x or y other than 0"},
      {{false, 0, 0, -1.0, "sparse", 6}, "ZvDeblur: a disk needs a radius x of at least 1"},
      {{true, 2, 2, 255.5, "sparse", 6},
       "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)"},
      {{true, 2, 2, nan, "sparse", 6},
       "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)"},
      {{true, 2, 2, -1.0, "sparsee", 6}, "ZvDeblur: prior must be \"sparse\" or \"smooth\""},
      {{true, 2, 2, -1.0, "", 6}, "ZvDeblur: prior must be \"sparse\" or \"smooth\""},
      {{true, 2, 2, -1.0, "sparse", 0}, "ZvDeblur: iter must be between 1 and 20"},
      {{true, 2, 2, -1.0, "sparse", 21}, "ZvDeblur: iter must be between 1 and 20"},
      // The first failing check is the one reported.
      {{true, 99, 99, 999.0, "x", 0}, "ZvDeblur: x must be between 0 and 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments.x << "," << c.arguments.y << " "
                                    << c.arguments.prior);
    EXPECT_EQ(Message(c.arguments), c.message);
  }
}

TEST(DeblurArguments, SettingsCarryTheArguments) {
  const DeblurSettings s = CheckDeblurArguments({false, 7, -3, 2.5, "smooth", 4});
  EXPECT_FALSE(s.line);
  EXPECT_EQ(s.x, 7);
  EXPECT_EQ(s.y, -3);
  EXPECT_EQ(s.noise, 2.5);
  EXPECT_EQ(s.prior, DeblurPrior::Smooth);
  EXPECT_EQ(s.iterations, 4);
}

// The clip: a format the filters take, then nothing more; an odd, frame-based size passes.
TEST(DeblurArguments, InputClip) {
  auto message = [](const std::optional<PictureFormat>& format) -> std::string {
    try {
      CheckInputClip(DeblurFunction(), format, "YUY2", 7, 3, false);
    } catch (const FilterError& error) {
      return error.what();
    }
    return "";
  };
  EXPECT_EQ(message(std::nullopt), "ZvDeblur: This color format is not supported here");
  EXPECT_EQ(message(PictureFormat{ColorFamily::Yuv, true, false, {SampleType::UInt16, 16}, 1, 0}),
            "ZvDeblur: 16-bit packed YUV 4:2:2 is not supported; use an 8-bit format such as YUY2");
  EXPECT_EQ(message(PictureFormat{ColorFamily::Gray, false, false, {SampleType::UInt8, 8}, 0, 0}),
            "");
}

}  // namespace
}  // namespace velmo
