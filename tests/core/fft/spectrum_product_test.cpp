// The product of a half spectrum with a response at every CPU level, against the literal form
// and the single-precision products bin by bin, with guard floats around the spectrum.
#include "core/fft/spectrum_product.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "tests/reference/plane_transfer_reference.h"
#include "tests/support/cpu_levels.h"

namespace velmo {

namespace {

// Guard floats before and after every spectrum.
constexpr int kGuard = 64;

class SpectrumProduct : public testing::TestWithParam<velmo::CpuLevel> {};

TEST_P(SpectrumProduct, ScalesBothPartsOfEveryBinLikeTheReferenceForm) {
  const velmo::SpectrumProduct product = velmo::SpectrumProductFor(GetParam());
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1e4f, 1e4f);
  std::uniform_real_distribution<float> gain(0.0f, 2.0f);
  // Bin counts below, at and above a multiple of the four bins a vector step takes.
  const struct {
    int spectrumWidth;
    int fftHeight;
  } kSizes[] = {{5, 3}, {4, 4}, {13, 7}, {1025, 2}};
  for (const auto& size : kSizes) {
    const size_t bins = static_cast<size_t>(size.spectrumWidth) * size.fftHeight;
    SCOPED_TRACE(bins);
    std::vector<float> response(bins);
    for (float& v : response) v = gain(rng);
    std::vector<float> before(2 * bins + 2 * kGuard);
    for (float& v : before) v = value(rng);
    std::vector<float> fast = before;
    std::vector<float> plain = before;
    product(static_cast<std::ptrdiff_t>(bins), 1, fast.data() + kGuard,
            static_cast<std::ptrdiff_t>(bins), response.data());
    MultiplySpectrumReference(size.spectrumWidth, plain.data() + kGuard, response.data(),
                              size.fftHeight);

    ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)));
    for (size_t k = 0; k < bins; ++k) {
      ASSERT_EQ(before[kGuard + 2 * k] * response[k], fast[kGuard + 2 * k]) << "bin " << k;
      ASSERT_EQ(before[kGuard + 2 * k + 1] * response[k], fast[kGuard + 2 * k + 1])
          << "bin " << k;
    }
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(before[i], fast[i]);
      ASSERT_EQ(before[kGuard + 2 * bins + i], fast[kGuard + 2 * bins + i]);
    }
  }
}

// A block of columns of a wider spectrum: each row's bins by its own gains, the bins between
// the rows left as they were.
TEST_P(SpectrumProduct, ScalesEachRowsBlockByItsGainsAndNothingBetween) {
  const velmo::SpectrumProduct product = velmo::SpectrumProductFor(GetParam());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1e4f, 1e4f);
  std::uniform_real_distribution<float> gain(0.0f, 2.0f);
  const struct {
    int bins;
    int rows;
    int stride;
  } kBlocks[] = {{3, 4, 5}, {8, 3, 8}, {24, 5, 40}, {13, 2, 17}};
  for (const auto& block : kBlocks) {
    SCOPED_TRACE(block.bins);
    std::vector<float> response(static_cast<size_t>(block.bins) * block.rows);
    for (float& v : response) v = gain(rng);
    std::vector<float> before(2 * static_cast<size_t>(block.stride) * block.rows);
    for (float& v : before) v = value(rng);
    std::vector<float> fast = before;
    product(block.bins, block.rows, fast.data(), block.stride, response.data());
    for (int r = 0; r < block.rows; ++r) {
      for (int k = 0; k < block.stride; ++k) {
        const size_t at = 2 * (static_cast<size_t>(r) * block.stride + k);
        const float g = k < block.bins ? response[static_cast<size_t>(r) * block.bins + k] : 1.0f;
        ASSERT_EQ(before[at] * g, fast[at]) << "row " << r << " bin " << k;
        ASSERT_EQ(before[at + 1] * g, fast[at + 1]) << "row " << r << " bin " << k;
      }
    }
  }
}

VELMO_AT_EVERY_CPU_LEVEL(SpectrumProduct);

}  // namespace

}  // namespace velmo
