// The per-bin steps of the solvers at every CPU level against their portable forms, on random
// rows whose lengths are and are not multiples of the vector length: the same values, and
// nothing written past the row.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include "core/deblur/spectral_step.h"
#include "tests/support/cpu_levels.h"

namespace velmo {
namespace {

// With a complex K (a PSF without point symmetry) the steps use its conjugate: smooth
// conj(K) Y / (|K|^2 + lambda G), the data term conj(K) Y, and |K|^2 in the sparse step's
// denominator, against the same formulas in double; rows of a block, row by row.
TEST(SpectralStepComplex, UsesTheConjugateOfK) {
  // The flag goes with the imaginary parts handed over as the last member of the terms below; the
  // other tests leave out both and have a real K.
  const SpectralSteps steps(MachineCpuLevel(), true);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  // 11 is no multiple of 4 or 8, so a vector loop of either length leaves a remainder to handle.
  const int n = 11;
  const int rows = 2;
  std::vector<float> re(n * rows), im(n * rows), across(n), down = {0.3f, 1.7f};
  for (int i = 0; i < n * rows; ++i) {
    re[i] = value(rng);
    im[i] = value(rng);
  }
  for (int i = 0; i < n; ++i) across[i] = static_cast<float>(DifferenceEnergy(i, 2 * n));
  const float reciprocal = 1.0f / 64.0f;
  // gammaScaled is gamma times the reciprocal: the sparse step applies it to the unscaled bins,
  // while the data is taken as already scaled.
  const float lambda = 0.05f, gamma = 0.7f, gammaScaled = 0.7f / 64.0f;
  std::vector<float> bins(2 * n * rows), data(2 * n * rows);
  for (float& b : bins) b = 100.0f * value(rng);
  for (float& d : data) d = value(rng);
  const BlockTerms terms{re.data(), n, across.data(), down.data(), reciprocal, n, rows, im.data()};
  // The two solves work in place and so get copies; bins itself stays unchanged as the Y of the
  // expected values.
  std::vector<float> smooth = bins, correlated(bins.size()), sparse = bins;
  steps.SolveSmoothBlock(smooth.data(), n, terms, lambda);
  steps.CorrelateBlock(bins.data(), n, terms, correlated.data());
  steps.SolveSparseBlock(sparse.data(), n, data.data(), terms, gamma, gammaScaled);
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "row " << r << " bin " << i);
      // k counts complex bins, and each takes two floats, real part first: row 1, bin 2 is k = 13,
      // at floats 26 and 27. K's parts lie in separate arrays and are indexed by k itself.
      const size_t k = static_cast<size_t>(r) * n + i;
      const std::complex<double> K(re[k], im[k]);
      const std::complex<double> Y(bins[2 * k], bins[2 * k + 1]);
      const std::complex<double> D(data[2 * k], data[2 * k + 1]);
      const double g = static_cast<double>(across[i]) + down[r];
      // std::norm is the squared magnitude, not the magnitude: 3 + 4i gives 25.
      const std::complex<double> expectSmooth =
          std::conj(K) * Y * static_cast<double>(reciprocal) / (std::norm(K) + lambda * g);
      const std::complex<double> expectData = std::conj(K) * Y * static_cast<double>(reciprocal);
      const std::complex<double> expectSparse =
          (D + static_cast<double>(gammaScaled) * Y) / (std::norm(K) + gamma * g);
      const auto near = [](const std::complex<double>& expected, const float* got) {
        // Absolute for small values and relative for large ones, as the steps compute in float:
        // 1e-5 around 0, 1e-4 for a magnitude of 9.
        const double tolerance = 1e-5 * (1.0 + std::abs(expected));
        EXPECT_NEAR(got[0], expected.real(), tolerance);
        EXPECT_NEAR(got[1], expected.imag(), tolerance);
      };
      near(expectSmooth, &smooth[2 * k]);
      near(expectData, &correlated[2 * k]);
      near(expectSparse, &sparse[2 * k]);
    }
  }
}

class SpectralStep : public testing::TestWithParam<CpuLevel> {};

// The comparisons are exact, with no tolerance: a vector form has to round as the portable one
// does, so reordering its arithmetic or fusing a multiply and an add can fail here.
TEST_P(SpectralStep, StepsEqualPortableForms) {
  const SpectralSteps steps(GetParam());
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> kernelValue(-0.3f, 1.0f);
  std::uniform_real_distribution<float> binValue(-500.0f, 500.0f);
  // Floats past the row's end, room for two more complex bins, which the steps must leave alone.
  constexpr int kGuard = 4;
  // Rows shorter than 8 bins, exact multiples of 8, and lengths that leave 1 or 7 bins over.
  for (int n : {1, 7, 8, 9, 16, 23, 40}) {
    SCOPED_TRACE(n);
    std::vector<float> kernel(n);
    std::vector<float> across(n);
    for (int i = 0; i < n; ++i) {
      kernel[i] = kernelValue(rng);
      across[i] = static_cast<float>(DifferenceEnergy(i, 2 * n));
    }
    kernel[0] = 1.0f;
    const BinTerms terms{kernel.data(), across.data(), static_cast<float>(DifferenceEnergy(3, 50)),
                         1.0f / 7000.0f, n};
    // The whole vectors get the marker values first; the loop then overwrites the 2n floats of the
    // row and leaves the guard.
    std::vector<float> bins(2 * n + kGuard, -3.0f), data(2 * n + kGuard, -5.0f);
    for (int i = 0; i < 2 * n; ++i) {
      bins[i] = binValue(rng);
      // Divided by 7000 like the terms' reciprocal, so that the data, at most about 0.07, is on
      // the scale of the scaled bins it is added to.
      data[i] = binValue(rng) / 7000.0f;
    }
    std::vector<float> fast = bins, plain = bins;
    steps.SolveSmoothRow(fast.data(), terms, 3.1e-3f);
    SolveSmoothRowPortable(plain.data(), terms, 3.1e-3f);
    EXPECT_EQ(fast, plain);
    std::vector<float> fastData(data.size(), -5.0f), plainData(data.size(), -5.0f);
    steps.CorrelateRow(bins.data(), terms, fastData.data());
    CorrelateRowPortable(bins.data(), terms, plainData.data());
    EXPECT_EQ(fastData, plainData);
    // Both copies hold the smooth step's result by now and must start from the same bins again.
    fast = bins;
    plain = bins;
    steps.SolveSparseRow(fast.data(), data.data(), terms, 0.02f, 0.02f / 7000.0f);
    SolveSparseRowPortable(plain.data(), data.data(), terms, 0.02f, 0.02f / 7000.0f);
    EXPECT_EQ(fast, plain);
    // Equality with the portable form would not show a write past the end that both make, so the
    // guard is also held against its markers. fast holds the sparse step's row here.
    for (int i = 2 * n; i < 2 * n + kGuard; ++i) {
      EXPECT_EQ(fast[i], -3.0f);
      EXPECT_EQ(fastData[i], -5.0f);
    }
  }
}

// Blocks of rows in padded rows, as the fused path hands them: each row as the plain row
// step gives it, with that row's K, |Dy|^2 and data, and the padding left alone.
TEST_P(SpectralStep, BlocksEqualRowByRow) {
  const SpectralSteps steps(GetParam());
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> kernelValue(-0.3f, 1.0f);
  std::uniform_real_distribution<float> binValue(-500.0f, 500.0f);
  constexpr int kRows = 5;
  for (int n : {1, 8, 13}) {
    SCOPED_TRACE(n);
    // The two strides differ so that a step using one in place of the other reads or writes the
    // wrong row: for n = 8 they are 11 and 13.
    const int columns = n + 3;    // the kernel's (and the data's) row stride
    const int binStride = n + 5;  // bins from one row to the next
    std::vector<float> kernel(static_cast<size_t>(kRows) * columns), across(n), down(kRows);
    for (float& k : kernel) k = kernelValue(rng);
    for (int i = 0; i < n; ++i) across[i] = static_cast<float>(DifferenceEnergy(i, 2 * n));
    for (int r = 0; r < kRows; ++r) down[r] = static_cast<float>(DifferenceEnergy(r, kRows));
    std::vector<float> bins(2 * static_cast<size_t>(kRows) * binStride);
    std::vector<float> data(2 * static_cast<size_t>(kRows) * columns);
    // The padding gets random values too, so it is checked against the original bins and not
    // against a marker.
    for (float& b : bins) b = binValue(rng);
    for (float& d : data) d = binValue(rng) / 7000.0f;
    const BlockTerms block{kernel.data(), columns, across.data(), down.data(), 1.0f / 7000.0f, n,
                           kRows};
    // The terms of row r alone, for the portable row steps. The kernel is real, one float a bin,
    // so its offset lacks the factor 2 that the offsets into bins and data have.
    auto row = [&](int r) {
      return BinTerms{kernel.data() + r * columns, across.data(), down[r], 1.0f / 7000.0f, n};
    };
    std::vector<float> fromBlock = bins, byRow = bins;
    steps.SolveSmoothBlock(fromBlock.data(), binStride, block, 3.1e-3f);
    for (int r = 0; r < kRows; ++r) {
      SolveSmoothRowPortable(byRow.data() + 2 * r * binStride, row(r), 3.1e-3f);
    }
    // Compares the padding between the rows as well, which the row steps do not touch.
    EXPECT_EQ(fromBlock, byRow);
    std::vector<float> blockData(data.size(), -5.0f), rowData(data.size(), -5.0f);
    steps.CorrelateBlock(bins.data(), binStride, block, blockData.data());
    for (int r = 0; r < kRows; ++r) {
      // Input and output advance by different strides: for n = 8, row 1 is read from float 26 and
      // written from float 22.
      CorrelateRowPortable(bins.data() + 2 * r * binStride, row(r), rowData.data() + 2 * r * columns);
    }
    EXPECT_EQ(blockData, rowData);
    fromBlock = bins;
    byRow = bins;
    steps.SolveSparseBlock(fromBlock.data(), binStride, data.data(), block, 0.02f, 0.02f / 7000.0f);
    for (int r = 0; r < kRows; ++r) {
      SolveSparseRowPortable(byRow.data() + 2 * r * binStride, data.data() + 2 * r * columns, row(r),
                          0.02f, 0.02f / 7000.0f);
    }
    EXPECT_EQ(fromBlock, byRow);
    for (int r = 0; r < kRows; ++r) {
      // For n = 8 these are floats 16 to 25 of each row of bins, and below floats 16 to 21 of each
      // row of data.
      for (int i = 2 * n; i < 2 * binStride; ++i) {
        EXPECT_EQ(fromBlock[2 * r * binStride + i], bins[2 * r * binStride + i]);
      }
      for (int i = 2 * n; i < 2 * columns; ++i) EXPECT_EQ(blockData[2 * r * columns + i], -5.0f);
    }
  }
}

// Gives the parameterised tests above their CPU levels; the complex test is a plain TEST and runs
// once, at the machine's own level.
VELMO_AT_EVERY_CPU_LEVEL(SpectralStep);

}  // namespace
}  // namespace velmo
