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

// The arguments of a script that gives these and leaves the others at their defaults.
DeblurArguments Args(bool line, double x, double y, double noise, const char* prior, int iter) {
  DeblurArguments a;
  a.line = line;
  a.x = x;
  a.y = y;
  a.noise = noise;
  a.prior = prior;
  a.iter = iter;
  return a;
}

// Turns the outcome of the check into text a table can hold: the error's message on rejection, an
// empty string on acceptance. The returned settings are dropped. An exception of another type is
// not caught here and fails the test.
std::string Message(const DeblurArguments& a) {
  try {
    CheckDeblurArguments(a);
  } catch (const FilterError& error) {
    // The return type copies the text into a string before the exception is destroyed.
    return error.what();
  }
  return "";
}

// The limits are inclusive: y = -50, noise 255 and iter 20 pass, while -51, 255.5 and 21 fail.
// Prior names match in either case, so "SPARSE" passes, but "sparsee" and the empty string do not.
// Each rejected row except the last breaks a single rule, so its message can only come from that
// rule; the last breaks several and must report x.
TEST(DeblurArguments, ChecksInOrderWithMessages) {
  // Comparisons with NaN are false, so a check written as noise > 255 would let it through; the
  // table expects the same rejection as for 255.5.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    DeblurArguments arguments;
    const char* message;
  } const cases[] = {
      {{}, ""},
      {Args(true, 50, -50, 255.0, "smooth", 20), ""},
      {Args(true, 0, 1, -1.0, "SPARSE", 1), ""},
      {Args(false, 1, 0, -1e30, "Smooth", 6), ""},
      {Args(true, -1, 2, -1.0, "sparse", 6), "ZvDeblur: x must be between 0 and 50"},
      {Args(true, 51, 2, -1.0, "sparse", 6), "ZvDeblur: x must be between 0 and 50"},
      {Args(true, 2, -51, -1.0, "sparse", 6), "ZvDeblur: y must be between -50 and 50"},
      {Args(true, 2, 51, -1.0, "sparse", 6), "ZvDeblur: y must be between -50 and 50"},
      {Args(true, 0, 0, -1.0, "sparse", 6), "ZvDeblur: a line needs x or y other than 0"},
      {Args(false, 0, 0, -1.0, "sparse", 6), "ZvDeblur: a disk needs a radius x of at least 1"},
      {Args(true, 2, 2, 255.5, "sparse", 6),
       "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)"},
      {Args(true, 2, 2, nan, "sparse", 6),
       "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)"},
      {Args(true, 2, 2, -1.0, "sparsee", 6), "ZvDeblur: prior must be \"sparse\" or \"smooth\""},
      {Args(true, 2, 2, -1.0, "", 6), "ZvDeblur: prior must be \"sparse\" or \"smooth\""},
      {Args(true, 2, 2, -1.0, "sparse", 0), ""},
      {Args(true, 2, 2, -1.0, "sparse", -1), "ZvDeblur: iter must be between 0 and 20"},
      {Args(true, 2, 2, -1.0, "sparse", 21), "ZvDeblur: iter must be between 0 and 20"},
      // The first failing check is the one reported.
      {Args(true, 99, 99, 999.0, "x", 0), "ZvDeblur: x must be between 0 and 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments.x << "," << c.arguments.y << " "
                                    << c.arguments.prior);
    EXPECT_EQ(Message(c.arguments), c.message);
  }
}

// Real sizes, sigma and the kernel: what each allows, and what a kernel excludes.
TEST(DeblurArguments, RealSizesSigmaAndKernel) {
  // Noise, prior and iter are held at accepted values, so a rejection can only come from the
  // sizes, sigma or the kernel.
  auto with = [](double x, double y, bool line, double sigma, const char* kernel) {
    DeblurArguments a = Args(line, x, y, -1.0, "sparse", 6);
    a.sigma = sigma;
    a.kernel = kernel;
    return a;
  };
  // Declared outside the table so that the c_str() pointer passed below stays valid through the
  // loop, whether or not the arguments copy it. With x = 2, y = 2, a line and sigma 0, the check
  // gets as far as opening this file; x = 3 or sigma = 1 beside a kernel is refused first.
  const std::string noFile = "/nonexistent/velmo-kernel.png";
  struct Case {
    DeblurArguments arguments;
    // A string rather than a pointer, because one expected message is joined from the path at run
    // time.
    std::string message;
  } const cases[] = {
      {with(3.5, -0.5, true, 0.0, ""), ""},
      {with(0.25, 0, true, 0.0, ""), ""},
      {with(2.5, 0, false, 0.0, ""), ""},
      {with(0, 0, true, 1.5, ""), ""},
      {with(0, 0, false, 2.5, ""), ""},
      {with(0.5, 0, false, 0.0, ""), "ZvDeblur: a disk needs a radius x of at least 1"},
      {with(50.5, 0, true, 0.0, ""), "ZvDeblur: x must be between 0 and 50"},
      {with(2, 2, true, -0.5, ""), "ZvDeblur: sigma must be between 0 and 20"},
      {with(2, 2, true, 20.5, ""), "ZvDeblur: sigma must be between 0 and 20"},
      {with(3, 2, true, 0.0, "k.txt"),
       "ZvDeblur: a kernel is the whole blur: give no line, x, y or sigma with it"},
      {with(2, 2, true, 1.0, "k.txt"),
       "ZvDeblur: a kernel is the whole blur: give no line, x, y or sigma with it"},
      {with(2, 2, true, 0.0, noFile.c_str()),
       "ZvDeblur: cannot open the kernel file " + noFile + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments.x << "," << c.arguments.y << " sigma "
                                    << c.arguments.sigma << " " << c.arguments.kernel);
    EXPECT_EQ(Message(c.arguments), c.message);
  }
  // These sizes are exact in binary, so exact comparison shows that they arrive unrounded and with
  // their sign.
  const DeblurSettings s = CheckDeblurArguments(with(3.5, -0.5, true, 1.25, ""));
  EXPECT_EQ(s.shape.x, 3.5);
  EXPECT_EQ(s.shape.y, -0.5);
  EXPECT_EQ(s.shape.sigma, 1.25);
  // Zero rows mean that no kernel was given and the shape describes the blur.
  EXPECT_EQ(s.kernel.rows, 0);

  // Whole-number lines and disks keep the sparse prior's weight, and so does chroma; the
  // other shapes raise it.
  const struct {
    DeblurArguments arguments;
    double gain;
  } gains[] = {
      {with(3, -2, true, 0.0, ""), 1.0},   {with(4, 0, false, 0.0, ""), 1.0},
      {with(3.5, 0, true, 0.0, ""), 2.4},  {with(3, 0.5, true, 0.0, ""), 2.4},
      {with(2.5, 0, false, 0.0, ""), 2.4}, {with(3, 0, false, 1.0, ""), 2.4},
  };
  for (const auto& c : gains) {
    SCOPED_TRACE(testing::Message() << c.arguments.x << "," << c.arguments.y << " sigma "
                                    << c.arguments.sigma);
    const DeblurSettings settings = CheckDeblurArguments(c.arguments);
    EXPECT_EQ(settings.sparseGain, c.gain);
    // The gain goes back to 1 even where luma has 2.4. The arguments 1, 1 stand for chroma of half
    // width and half height.
    EXPECT_EQ(ChromaSettings(settings, 1, 1).sparseGain, 1.0);
  }
  // Filled in by hand, since the script argument names a file; nine weights of 1/9 sum to 1.
  DeblurSettings kernel;
  kernel.kernel.rows = kernel.kernel.columns = 3;
  kernel.kernel.weights.assign(9, 1.0 / 9);
  EXPECT_EQ(SparseGain(kernel), 2.4);
}

TEST(DeblurArguments, SettingsCarryTheArguments) {
  // The numbers all differ, so two swapped fields would show. A disk's y is carried along too,
  // although its extent follows x alone.
  const DeblurSettings s = CheckDeblurArguments(Args(false, 7, -3, 2.5, "smooth", 4));
  EXPECT_FALSE(s.shape.line);
  EXPECT_EQ(s.shape.x, 7);
  EXPECT_EQ(s.shape.y, -3);
  EXPECT_EQ(s.noise, 2.5);
  EXPECT_EQ(s.prior, DeblurPrior::Smooth);
  EXPECT_EQ(s.iterations, 4);
}

// The clip: a format the filters take, then nothing more; an odd, frame-based size passes.
TEST(DeblurArguments, InputClip) {
  // The explicit return type matters: a deduced one would be a plain pointer, left dangling once
  // the caught exception is gone.
  auto message = [](const std::optional<PictureFormat>& format) -> std::string {
    try {
      // Size, name and the last flag stay fixed, so only the format decides the outcome.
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
