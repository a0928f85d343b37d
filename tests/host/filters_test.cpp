// The two filters' designs, built in this process on the runtime: transform sizes, and the
// responses' values and orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "host/zv_blur.h"
#include "host/zv_restore.h"
#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

BYTE Grey(int, int, int, int) { return 128; }

struct Restore {
  PClip handle;
  const ZvRestore* filter;
};

Restore MakeRestore(Environment& env, PixelFormat format, int width, int height, bool line,
                    int x, int y, float fr = 10.0f, float scale = 1.0f) {
  PClip clip = MakeClip(env, format, width, height, 1, Grey);
  auto* filter = new ZvRestore(clip, line, 0.05f, x, y, scale, fr, &env);
  return {PClip(filter), filter};
}

struct Blur {
  PClip handle;
  const ZvBlur* filter;
};

Blur MakeBlur(Environment& env, PixelFormat format, int width, int height, bool line, int x,
              int y, float spike = 0.0f) {
  PClip clip = MakeClip(env, format, width, height, 1, Grey);
  auto* filter = new ZvBlur(clip, line, x, y, spike, &env);
  return {PClip(filter), filter};
}

template <typename Filter>
void ExpectFiniteNonNegative(const Filter& filter) {
  const int bins = filter.SpectrumWidth() * filter.FftHeight();
  for (int k = 0; k < bins; ++k) {
    const float v = filter.Response()[k];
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
  Environment env;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " fr " +
                 std::to_string(c.fr));
    Restore r = MakeRestore(env, PixelFormat::Y8, c.width, c.height, true, 2, 2, c.fr);
    EXPECT_EQ(r.filter->Border(), c.border);
    EXPECT_EQ(r.filter->FftWidth(), c.fftWidth);
    EXPECT_EQ(r.filter->FftHeight(), c.fftHeight);
    EXPECT_EQ(r.filter->SpectrumWidth(), c.spectrumWidth);
    ExpectFiniteNonNegative(*r.filter);
  }
}

TEST(ZvRestoreDesign, ResponsesAreFiniteAndNonNegative) {
  Environment env;
  ExpectFiniteNonNegative(*MakeRestore(env, PixelFormat::Y8, 128, 96, false, 5, 0).filter);
  ExpectFiniteNonNegative(*MakeRestore(env, PixelFormat::RGB32, 128, 96, true, 0, -7).filter);
  // The smallest border there is: 1 pixel, a taper of radius 1.
  ExpectFiniteNonNegative(*MakeRestore(env, PixelFormat::Y8, 128, 96, true, 3, 1, 2.1f).filter);
}

// The zero-frequency gain, response[0] times W x H, is the sum of the tapered kernel: about
// 2.1 before the taper (W x H over the half spectrum's bins, over 1 - wn), more where the
// taper cuts the kernel short. Values from an independent double-precision computation.
TEST(ZvRestoreDesign, ZeroFrequencyGainAtScaleOne) {
  struct Case {
    int width, height;
    double gain;
  } cases[] = {{720, 480, 2.4607}, {720, 240, 3.9595}};
  Environment env;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Restore r = MakeRestore(env, PixelFormat::Y8, c.width, c.height, true, 6, 2);
    const double gain =
        r.filter->Response()[0] * double(r.filter->FftWidth()) * r.filter->FftHeight();
    EXPECT_NEAR(gain, c.gain, 1e-3);
  }
}

// RGB rows are stored bottom-up, so the filters draw a line of (x, y) on RGB as (x, -y) in
// memory order: the same response as a YUV clip with (x, -y), not as one with (x, y).
TEST(Orientation, RgbLineIsDesignedMirrored) {
  Environment env;
  auto same = [](const float* a, const float* b, int bins) {
    for (int k = 0; k < bins; ++k)
      if (std::fabs(a[k] - b[k]) > 1e-6f * std::fabs(b[k]) + 1e-12f) return false;
    return true;
  };
  Restore rgb = MakeRestore(env, PixelFormat::RGB24, 96, 64, true, 4, 3);
  Restore yuvMirrored = MakeRestore(env, PixelFormat::Y8, 96, 64, true, 4, -3);
  Restore yuv = MakeRestore(env, PixelFormat::Y8, 96, 64, true, 4, 3);
  const int bins = rgb.filter->SpectrumWidth() * rgb.filter->FftHeight();
  EXPECT_TRUE(same(rgb.filter->Response(), yuvMirrored.filter->Response(), bins));
  EXPECT_FALSE(same(rgb.filter->Response(), yuv.filter->Response(), bins));

  Blur rgbBlur = MakeBlur(env, PixelFormat::RGB32, 96, 64, true, 4, 3);
  Blur yuvBlur = MakeBlur(env, PixelFormat::YUY2, 96, 64, true, 4, -3);
  EXPECT_TRUE(same(rgbBlur.filter->Response(), yuvBlur.filter->Response(),
                   rgbBlur.filter->SpectrumWidth() * rgbBlur.filter->FftHeight()));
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
  Environment env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Blur b = MakeBlur(env, PixelFormat::Y8, 720, 240, c.line, c.x, c.y);
    EXPECT_EQ(b.filter->FftWidth(), c.fftWidth);
    EXPECT_EQ(b.filter->FftHeight(), c.fftHeight);
    EXPECT_EQ(b.filter->SpectrumWidth(), c.spectrumWidth);
    ExpectFiniteNonNegative(*b.filter);
  }
}

TEST(ZvBlurDesign, ZeroFrequencyIsTheSumOfThePointSpreadFunction) {
  Environment env;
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
    Blur b = MakeBlur(env, PixelFormat::Y8, 96, 64, c.line, c.x, c.y, c.spike);
    const double q = 1.0 / (double(b.filter->FftWidth()) * b.filter->FftHeight());
    EXPECT_NEAR(b.filter->Response()[0] / q, c.sum, 1e-5);
    // No frequency passes more than the zero frequency.
    const int bins = b.filter->SpectrumWidth() * b.filter->FftHeight();
    for (int k = 1; k < bins; ++k) ASSERT_LE(b.filter->Response()[k], b.filter->Response()[0] * (1 + 1e-5f));
  }
}

}  // namespace
}  // namespace velmo::test
