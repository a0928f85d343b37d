// The noise estimate of a channel whatever the depth its samples are stored at.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/filter/sample_transfer.h"
#include "tests/support/blurred_scene.h"

namespace velmo {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

constexpr SampleFormat kBytes{SampleType::UInt8, 8};
constexpr SampleFormat k10Bits{SampleType::UInt16, 10};
constexpr SampleFormat k12Bits{SampleType::UInt16, 12};
constexpr SampleFormat k16Bits{SampleType::UInt16, 16};
constexpr SampleFormat kFloats{SampleType::Float32, 32};

// A truly blurred, noisy picture of 8-bit levels, and one of 10-bit steps, at their own and
// at finer depths: each reads the same noise at every depth (a finer step must not change the
// interpolation between the picture's own levels). 10 and 12 bits hold 8-bit levels only to
// within half their own step, which the blocks see as a little more noise: hence 0.02 and not
// an exact match.
TEST(SampleTransfer, NoiseEstimateIsTheSameAtEveryDepth) {
  const struct {
    int bits;  // whose steps the picture has
    std::vector<SampleFormat> formats;
  } pictures[] = {
      {8, {kBytes, k10Bits, k12Bits, k16Bits, kFloats}},
      {10, {k10Bits, k16Bits, kFloats}},
  };
  for (const auto& picture : pictures) {
    const std::vector<float> levels = test::NoisyBlurredFrame(kWidth, kHeight, 1.0, picture.bits);
    double reference = 0.0;
    for (const SampleFormat& format : picture.formats) {
      SCOPED_TRACE(testing::Message() << picture.bits << "-bit picture at " << format.bits
                                      << " bits");
      const std::vector<uint8_t> stored = test::StoredSamples(levels, format.bits);
      const int size = static_cast<int>(stored.size() / levels.size());
      const double sigma = SampleTransfer(format, MachineCpuLevel())
                               .EstimateNoise({stored.data(), kWidth * size, size}, kWidth, kHeight);
      if (reference == 0.0) {
        // Noise of sigma 1, the rounding and the scene's own detail.
        EXPECT_GT(sigma, 1.0);
        EXPECT_LT(sigma, 2.0);
        reference = sigma;
      }
      EXPECT_NEAR(sigma, reference, 0.02);
    }
  }
}

// Float chroma is centred on 0: the same picture moved down by half the range reads the same
// noise (a clamp at 0 read about half the blocks as flat).
TEST(SampleTransfer, FloatChromaReadsTheNoiseOfItsLevels) {
  const std::vector<float> levels = test::NoisyBlurredFrame(kWidth, kHeight, 1.0, 8);
  std::vector<float> centred(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) centred[i] = (levels[i] - 128.0f) / 255.0f;
  const std::vector<uint8_t> bytes = test::StoredSamples(levels, 8);
  const double expected = SampleTransfer(kBytes, MachineCpuLevel())
                              .EstimateNoise({bytes.data(), kWidth, 1}, kWidth, kHeight);
  const double sigma =
      SampleTransfer(kFloats, MachineCpuLevel())
          .EstimateNoise({reinterpret_cast<const uint8_t*>(centred.data()), kWidth * 4, 4},
                         kWidth, kHeight);
  EXPECT_NEAR(sigma, expected, 0.02);
}

}  // namespace
}  // namespace velmo
