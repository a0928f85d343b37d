// The numbers the deblurring filter's design fixes: transform sizes, noise estimate, weights,
// the splitting schedule, the shrinkage table and the extension.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/deblur/data_term.h"
#include "core/deblur/deblur_geometry.h"
#include "core/deblur/noise_weights.h"
#include "core/deblur/shrink_table.h"

namespace velmo {
namespace {

TEST(DeblurDesign, TransformSizes) {
  struct Case {
    int width, height, halfExtent, fftWidth, fftHeight;
  } const cases[] = {
      {1920, 1080, 2, 2000, 1152},  {1920, 1080, 12, 2000, 1152}, {1920, 1080, 50, 2160, 1296},
      {720, 480, 2, 800, 576},      {8, 4, 2, 72, 72},            {1, 1, 50, 225, 225},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " e=" << c.halfExtent);
    EXPECT_EQ(DeblurTransformSide(c.width, c.halfExtent), c.fftWidth);
    EXPECT_EQ(DeblurTransformSide(c.height, c.halfExtent), c.fftHeight);
  }
  EXPECT_EQ(DeblurHalfExtent(DeblurPsfSamples(DrawPsfShape({true, 3, -8, 0.0}))), 8);
  EXPECT_EQ(DeblurHalfExtent(DeblurPsfSamples(DrawPsfShape({false, 6, -30, 0.0}))), 6);
  // A fractional line reaches its partial end samples; a Gaussian adds ceil(4 sigma).
  EXPECT_EQ(DeblurHalfExtent(DeblurPsfSamples(DrawPsfShape({true, 3.5, 0, 0.0}))), 4);
  EXPECT_EQ(DeblurHalfExtent(DeblurPsfSamples(DrawPsfShape({true, 3, 0, 1.5}))), 9);
  // No transform side fits an int beyond this.
  EXPECT_EQ(DeblurTransformSide(2147483600, 2), 0);
}

TEST(DeblurDesign, NoiseOfFlatAndOfKnownBlocks) {
  const std::vector<uint8_t> flat(10 * 10, 77);
  // All blocks give 0: the median lies in bin 0, interpolated to a quarter of its width.
  EXPECT_NEAR(EstimateNoise<uint8_t>(flat.data(), 10, 1, 10, 10, 1.0), 0.18532246, 1e-8);
  // Blocks (2x2 at even positions, the odd last row and column left out) giving 0, 3, 3, 5:
  // half = 2 blocks, reached inside bin 3 (count 2, one block below): 2.5 + 1/2.
  const uint8_t picture[5 * 5] = {
      10, 10, 13, 10, 99,
      10, 10, 10, 10, 99,
      20, 25, 0,  0,  99,
      20, 22, 0,  5,  99,
      99, 99, 99, 99, 99,
  };
  EXPECT_NEAR(EstimateNoise<uint8_t>(picture, 5, 1, 5, 5, 1.0), 3.0 / (2 * 0.6745), 1e-12);
  EXPECT_EQ(EstimateNoise<uint8_t>(picture, 5, 1, 1, 5, 1.0), 0.0);
}

// The fast estimate on 8-bit samples against the plain one: contiguous rows whose block count
// is and is not a multiple of the vector's eight, odd sizes, packed samples, the extreme
// block values 0 and 510, and noise from a few levels to the whole range.
TEST(DeblurDesign, FastByteNoiseEstimateEqualsPlain) {
  std::mt19937 rng(5);
  const int sizes[][2] = {{2, 2}, {16, 3}, {17, 5}, {31, 8}, {48, 7}, {129, 33}};
  for (int spread : {3, 40, 256}) {
    for (int step : {1, 2, 3}) {
      for (const auto& size : sizes) {
        const int w = size[0];
        const int h = size[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h << " step " << step << " spread "
                                        << spread);
        const int pitch = w * step + 3;
        std::vector<uint8_t> p(static_cast<size_t>(pitch) * h);
        for (uint8_t& v : p) v = static_cast<uint8_t>(100 + rng() % spread - spread / 2);
        // One block of each extreme: 255 - 0 - 0 + 255 and 0 - 0 - 0 + 0.
        p[0] = p[pitch + step] = 255;
        p[step] = p[pitch] = 0;
        EXPECT_EQ(EstimateNoiseBytes(p.data(), pitch, step, w, h),
                  EstimateNoise<uint8_t>(p.data(), pitch, step, w, h, 1.0));
      }
    }
  }
}

TEST(DeblurDesign, WeightsFromNoise) {
  struct Case {
    double sigma, smooth, sparse;
  } const cases[] = {
      {0.0, 6.25e-4, 43350.0}, {1.0, 3.125e-3, 8670.0}, {3.0, 0.023125, 1171.6216216},
      // The clamps.
      {30.0, 0.1, 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sigma);
    const DeblurWeights w = WeightsForNoise(c.sigma);
    EXPECT_NEAR(w.smooth, c.smooth, 1e-12);
    EXPECT_NEAR(w.sparse, c.sparse, 1e-6);
  }
  EXPECT_EQ(WeightsForNoise(0.0).sparse, 43350.0);
  // A gain scales the sparse weight alone, within its clamps.
  EXPECT_NEAR(WeightsForNoise(1.0, 2.4).sparse, 20808.0, 1e-6);
  EXPECT_EQ(WeightsForNoise(1.0, 2.4).smooth, WeightsForNoise(1.0).smooth);
  EXPECT_EQ(WeightsForNoise(0.0, 2.4).sparse, 1e5);
  EXPECT_NEAR(EffectiveSigma(0.3, 50), 6.3333333, 1e-6);
  EXPECT_EQ(EffectiveSigma(0.3, 12), 0.3);
  EXPECT_EQ(EffectiveSigma(2.0, 18), 2.0);
}

TEST(DeblurDesign, Schedule) {
  const std::vector<double> six = BetaSchedule(6);
  const double expected[] = {8, 22.6274170, 64, 181.0193360, 512, 1448.1546879};
  ASSERT_EQ(six.size(), 6u);
  for (size_t i = 0; i < six.size(); ++i) EXPECT_NEAR(six[i], expected[i], 1e-6) << i;
  const std::vector<double> three = BetaSchedule(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_NEAR(three[1], 45.254834, 1e-6);
  EXPECT_NEAR(three[2], 256.0, 1e-9);
  EXPECT_NEAR(BetaSchedule(10).back(), 92681.9, 0.1);
  EXPECT_EQ(BetaSchedule(1), std::vector<double>{8.0});
}

TEST(DeblurDesign, ShrinkThresholdsAndTable) {
  const ShrinkThreshold t8 = ShrinkThresholdFor(8.0);
  EXPECT_NEAR(t8.vt, 0.31020162, 1e-8);
  EXPECT_NEAR(t8.wt, 0.15510081, 1e-8);
  const ShrinkThreshold t256 = ShrinkThresholdFor(256.0);
  EXPECT_NEAR(t256.vt, 0.02305587, 1e-8);
  EXPECT_NEAR(t256.wt, 0.01152794, 1e-8);

  const ShrinkTable table = MakeShrinkTable(8.0);
  EXPECT_NEAR(table.values[0], 0.15510081, 1e-7);
  EXPECT_NEAR(table.values[1], 0.15801254, 1e-7);
  EXPECT_NEAR(table.values[1024], 2.24657407, 2e-7);
  EXPECT_FLOAT_EQ(table.threshold, static_cast<float>(t8.vt));
}

// The table's minimiser against the exact one, over weights and the table's range: within 4e-5
// in [0, 1] units, odd in v, 0 up to the threshold; past the table a shift that continues its last
// node.
TEST(DeblurDesign, TableShrinkMatchesExactMinimiser) {
  for (double beta : {0.5, 8.0, 45.25, 256.0}) {
    SCOPED_TRACE(beta);
    const ShrinkTable table = MakeShrinkTable(beta);
    const double vt = ShrinkThresholdFor(beta).vt;
    EXPECT_EQ(Shrink(table, static_cast<float>(vt * 0.999)), 0.0f);
    for (double v = vt * 1.0001; v < vt + 2.0; v += 0.0007) {
      const float s = Shrink(table, static_cast<float>(v));
      EXPECT_NEAR(s, ExactShrink(v, beta), 4e-5) << v;
      EXPECT_EQ(Shrink(table, static_cast<float>(-v)), -s);
    }
    EXPECT_NEAR(Shrink(table, static_cast<float>(vt + 2.5)), table.values[1024] + 0.5, 1e-5);
  }
}

TEST(DeblurDesign, PsfSamplesAreBuildPsfsLine) {
  // The line x = 2, y = 1: 0.2 at both ends and the centre, 0.1 split around the others.
  const std::vector<PsfSample> samples = DeblurPsfSamples(DrawPsfShape({true, 2, 1, 0.0}));
  const PsfSample expected[] = {{-1, -2, 0.2f}, {-1, -1, 0.1f}, {0, -1, 0.1f}, {0, 0, 0.2f},
                                {0, 1, 0.1f},   {1, 1, 0.1f},   {1, 2, 0.2f}};
  ASSERT_EQ(samples.size(), 7u);
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].dy, expected[i].dy) << i;
    EXPECT_EQ(samples[i].dx, expected[i].dx) << i;
    EXPECT_FLOAT_EQ(samples[i].weight, expected[i].weight) << i;
  }
  EXPECT_EQ(DeblurPsfSamples(DrawPsfShape({false, 6, 0, 0.0})).size(), 113u);
}

TEST(DeblurDesign, ExtensionMirrorsAndFades) {
  // 3 samples in 10: the picture, the mirror of its far end (4 positions), that of its near
  // end (3, wrapping before position 0), continuing periodically past the picture's length.
  const ExtensionAxis axis = MakeExtensionAxis(10, 3);
  const std::vector<int> source = {0, 1, 2, 2, 1, 0, 0, 2, 1, 0};
  EXPECT_EQ(axis.source, source);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(axis.fade[i], 1.0f);
  // Gap of 7: u / 4 of the way to mid-gap at u = 1, 0 at u = 4, symmetric.
  EXPECT_NEAR(axis.fade[3], 0.5 + 0.5 * std::cos(M_PI * 0.25), 1e-7);
  EXPECT_NEAR(axis.fade[6], 0.0, 1e-7);
  EXPECT_FLOAT_EQ(axis.fade[3], axis.fade[9]);
  EXPECT_FLOAT_EQ(axis.fade[4], axis.fade[8]);

  const std::vector<float> ramp = EdgeRamp(6, 2);
  EXPECT_NEAR(ramp[0], 0.5 - 0.5 * std::cos(M_PI * 0.25), 1e-7);
  EXPECT_NEAR(ramp[1], 0.5 - 0.5 * std::cos(M_PI * 0.75), 1e-7);
  EXPECT_EQ(ramp[2], 1.0f);
  EXPECT_FLOAT_EQ(ramp[5], ramp[0]);
  EXPECT_EQ(EdgeRamp(4, 0), std::vector<float>(4, 1.0f));
}

TEST(DeblurDesign, SkewedMirrorShearsOnlySlopedLines) {
  const struct {
    bool line;
    double x, y, columns, rows;
  } cases[] = {{true, 4, 0, 0, 0},  {true, 0, 5, 0, 0},    {false, 3, 0, 0, 0},
               {true, 2, 1, -1, -4}, {true, 3, -3, 2, 2}, {true, 3.5, -2, 8 / 7.0, 3.5},
               {true, 1e-30, 40, 0, 0}, {true, -0.06, 3, 0, 0}, {true, 0.0625, 3, -96, -1 / 24.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " x " << c.x << " y " << c.y);
    const MirrorShears shears = LineMirrorShears(c.line, c.x, c.y);
    EXPECT_DOUBLE_EQ(shears.columns, c.columns);
    EXPECT_DOUBLE_EQ(shears.rows, c.rows);
  }
  EXPECT_FALSE(MakeExtensionAxis(10, 3).skewed());
  // 3 samples in 10: the far gap (4 positions) continues the picture's indices, the near gap
  // (3, before position 0) counts back from -1; the mirror's axes lie at 2.5 and -0.5.
  const ExtensionAxis axis = MakeExtensionAxis(10, 3, 0.75);
  EXPECT_EQ(axis.source, MakeExtensionAxis(10, 3).source);
  EXPECT_EQ(axis.position, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, -3, -2, -1}));
  EXPECT_TRUE(axis.skewed());
  const struct {
    long long p;
    double offset;
  } offsets[] = {{0, 0}, {2, 0}, {3, 0.375}, {6, 2.625}, {40, 28.125}, {-1, -0.375}, {-3, -1.875}};
  for (const auto& o : offsets) EXPECT_DOUBLE_EQ(MirrorOffset(0.75, o.p, 3), o.offset) << o.p;
}

// A picture that is constant along a line's direction is its own mirror along that line: near
// its edges, before the fade, its skewed extension continues it exactly (the shears of the
// line (2, 1) move the sources by half samples across the columns, whole ones across the rows).
TEST(DeblurDesign, SkewedExtensionContinuesAPictureConstantAlongTheLine) {
  const int w = 40, h = 36, fftWidth = 64, fftHeight = 60;
  const double x = 2, y = 1;
  auto along = [&](int r, int c) { return static_cast<float>(100 + 2 * (c * y - r * x)); };
  std::vector<float> buffer(static_cast<size_t>(fftWidth) * fftHeight, -1.0f);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) buffer[static_cast<size_t>(r) * fftWidth + c] = along(r, c);
  }
  const MirrorShears shears = LineMirrorShears(true, x, y);
  const ExtensionAxis rows = MakeExtensionAxis(fftHeight, h, shears.rows);
  const ExtensionAxis columns = MakeExtensionAxis(fftWidth, w, shears.columns);
  ExtendToMean(buffer.data(), fftWidth, fftWidth, fftHeight, w, h, 0.0f, rows, columns, 3);
  auto expectContinued = [&](int r, int c) {
    SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
    const float faded = buffer[static_cast<size_t>(r) * fftWidth + c];
    const int virtualRow = r < h + 12 ? r : r - fftHeight;
    const int virtualColumn = c < w + 12 ? c : c - fftWidth;
    EXPECT_NEAR(faded / (rows.fade[r] * columns.fade[c]), along(virtualRow, virtualColumn), 1e-3);
  };
  for (int k = 0; k < 3; ++k) {
    for (int r = 12; r < h - 12; ++r) {
      expectContinued(r, w + k);
      expectContinued(r, fftWidth - 1 - k);
    }
    for (int c = 14; c < w - 14; ++c) {
      expectContinued(h + k, c);
      expectContinued(fftHeight - 1 - k, c);
    }
  }
}

}  // namespace
}  // namespace velmo
