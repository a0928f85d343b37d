// The two filters' designs, built from plain parameters: transform sizes, and the responses'
// values and orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/filter/blur_filter.h"
#include "core/filter/restore_filter.h"

namespace velmo {
namespace {

std::unique_ptr<ResponseFilter> MakeRestore(int width, int height, bool line, int x, int y,
                                            float fr = 10.0f, bool bottomUp = false) {
  return MakeRestoreFilter({line, 0.05f, x, y, 1.0f, fr}, {width, height, bottomUp});
}

std::unique_ptr<ResponseFilter> MakeBlur(int width, int height, bool line, int x, int y,
                                         float spike = 0.0f, bool bottomUp = false) {
  return MakeBlurFilter({line, x, y, spike}, {width, height, bottomUp});
}

void ExpectFiniteNonNegative(const ResponseFilter& filter) {
  const std::vector<float> response = filter.response();
  ASSERT_EQ(response.size(), static_cast<size_t>(filter.spectrumWidth()) * filter.fftHeight());
  for (size_t k = 0; k < response.size(); ++k) {
    const float v = response[k];
    ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << "bin " << k << " holds " << v;
  }
}

TEST(ZvRestoreDesign, BorderAndTransformSize) {
  struct Case {
    int width, height;
    float fr;
    int border, fftWidth, fftHeight, spectrumWidth;
  } cases[] = {
      {720, 240, 10.0f, 12, 768, 288, 385},
      {720, 240, 39.99f, 47, 1250, 450, 626},
      {352, 144, 10.0f, 7, 450, 162, 226},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " fr " +
                 std::to_string(c.fr));
    EXPECT_EQ(RestoreBorder(c.fr, c.width, c.height), c.border);
    const auto filter = MakeRestore(c.width, c.height, true, 2, 2, c.fr);
    EXPECT_EQ(filter->fftWidth(), c.fftWidth);
    EXPECT_EQ(filter->fftHeight(), c.fftHeight);
    EXPECT_EQ(filter->spectrumWidth(), c.spectrumWidth);
    ExpectFiniteNonNegative(*filter);
  }
}

TEST(ZvRestoreDesign, ResponsesAreFiniteAndNonNegative) {
  ExpectFiniteNonNegative(*MakeRestore(128, 96, false, 5, 0));
  ExpectFiniteNonNegative(*MakeRestore(128, 96, true, 0, -7, 10.0f, true));
  // The smallest border there is: 1 pixel, a taper of radius 1.
  ExpectFiniteNonNegative(*MakeRestore(128, 96, true, 3, 1, 2.1f));
}

// The zero-frequency gain, response[0] times W x H, is the sum of the tapered kernel: about
// 2.1 before the taper (W x H over the half spectrum's bins, over 1 - wn), more where the
// taper cuts the kernel short. Values from an independent double-precision computation.
TEST(ZvRestoreDesign, ZeroFrequencyGainAtScaleOne) {
  struct Case {
    int width, height;
    double gain;
  } cases[] = {{720, 480, 2.4607}, {720, 240, 3.9595}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto filter = MakeRestore(c.width, c.height, true, 6, 2);
    const double gain = filter->response()[0] * double(filter->fftWidth()) * filter->fftHeight();
    EXPECT_NEAR(gain, c.gain, 1e-3);
  }
}

// Rows stored bottom-up (packed RGB) draw a line of (x, y) as (x, -y) in memory order: the same
// response as top-down rows with (x, -y), not as with (x, y).
TEST(Orientation, BottomUpLineIsDesignedMirrored) {
  auto same = [](const ResponseFilter& a, const ResponseFilter& b) {
    const std::vector<float> first = a.response();
    const std::vector<float> second = b.response();
    if (first.size() != second.size()) return false;
    for (size_t k = 0; k < first.size(); ++k) {
      const float u = first[k];
      const float v = second[k];
      if (std::fabs(u - v) > 1e-6f * std::fabs(v) + 1e-12f) return false;
    }
    return true;
  };
  const auto bottomUp = MakeRestore(96, 64, true, 4, 3, 10.0f, true);
  EXPECT_TRUE(same(*bottomUp, *MakeRestore(96, 64, true, 4, -3)));
  EXPECT_FALSE(same(*bottomUp, *MakeRestore(96, 64, true, 4, 3)));
  // A disk has no direction.
  EXPECT_TRUE(
      same(*MakeRestore(96, 64, false, 4, 3, 10.0f, true), *MakeRestore(96, 64, false, 4, 3)));

  EXPECT_TRUE(same(*MakeBlur(96, 64, true, 4, 3, 0.0f, true), *MakeBlur(96, 64, true, 4, -3)));
  EXPECT_FALSE(same(*MakeBlur(96, 64, true, 4, 3, 0.0f, true), *MakeBlur(96, 64, true, 4, 3)));
}

TEST(ZvBlurDesign, TransformSizeFromThePadding) {
  struct Case {
    const char* what;
    bool line;
    int x, y;
    int fftWidth, fftHeight, spectrumWidth;
  } cases[] = {
      {"line 3, -8", true, 3, -8, 768, 256, 385}, {"line 3, 8", true, 3, 8, 768, 256, 385},
      {"line 6, 2", true, 6, 2, 750, 250, 376},   {"line 2, 6", true, 2, 6, 750, 250, 376},
      {"disk 5", false, 5, 2, 729, 405, 365},     {"disk 12", false, 12, 40, 768, 256, 385},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto filter = MakeBlur(720, 240, c.line, c.x, c.y);
    EXPECT_EQ(filter->fftWidth(), c.fftWidth);
    EXPECT_EQ(filter->fftHeight(), c.fftHeight);
    EXPECT_EQ(filter->spectrumWidth(), c.spectrumWidth);
    ExpectFiniteNonNegative(*filter);
  }
}

TEST(ZvBlurDesign, ZeroFrequencyIsTheSumOfThePointSpreadFunction) {
  struct Case {
    const char* what;
    bool line;
    int x, y;
    float spike;
    double sum;
  } cases[] = {
      {"line", true, 5, -3, 0.0f, 1.0},
      {"disk", false, 3, 0, 0.0f, 1.0},
      {"disk with spike", false, 3, 0, 0.5f, 1.0 + 0.5 / 29},  // 29 samples in a disk of 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto filter = MakeBlur(96, 64, c.line, c.x, c.y, c.spike);
    const std::vector<float>& response = filter->response();
    const double q = 1.0 / (double(filter->fftWidth()) * filter->fftHeight());
    EXPECT_NEAR(response[0] / q, c.sum, 1e-5);
    // No frequency passes more than the zero frequency.
    for (size_t k = 1; k < response.size(); ++k) ASSERT_LE(response[k], response[0] * (1 + 1e-5f));
  }
}

}  // namespace
}  // namespace velmo
