/*
 * Checks the steps that turn a transform's half spectrum into a filter response and a centred,
 * tapered kernel. Spectra are interleaved (real, imaginary) floats; magnitudes occupy the real
 * slots, while responses hold one float per bin. Several expected values are exact floats chosen
 * so that a different rounding order would show. Each test calls one function on its own, with
 * filler values marking what must be overwritten, ignored or left alone, and a directly computed
 * inverse transform confirms where centring puts the kernel's origin.
 */
#include "core/design/response_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace velmo {

namespace {

TEST(SpectrumMagnitudes, SumsInDoubleAndTakesTheSinglePrecisionRoot) {
  const float re = 251.440613f;
  const float im = -868.942261f;
  // Summed in single precision, or rooted in double precision, this bin gives 904.589966.
  ASSERT_NE(904.590027f, std::sqrt(re * re + im * im));
  // These two guards confirm that the chosen bin still tells the three rounding orders apart;
  // without that the expected value would prove nothing.
  ASSERT_NE(904.590027f, static_cast<float>(std::sqrt(double{re} * re + double{im} * im)));

  // Five bins, of which four are processed. The magnitude replaces the real part and the imaginary
  // part stays: (3, -4) becomes (5, -4).
  std::vector<float> spectrum = {3.0f, -4.0f, re, im, 0.0f, -0.0f, -2.5f, 0.0f, 7.0f, 1.0f};
  SpectrumMagnitudes(spectrum.data(), 4);
  const std::vector<float> expected = {5.0f, -4.0f, 904.590027f, im, 0.0f, -0.0f, 2.5f, 0.0f,
                                       7.0f, 1.0f};
  EXPECT_EQ(expected, spectrum) << "the fifth bin lies beyond the count and stays";
}

// A half spectrum of 385 x 288 bins (a 768 x 288 transform), magnitudes 0 except where set.
class RegularizedInverseTest : public ::testing::Test {
 protected:
  static constexpr int kSpectrumWidth = 385;
  static constexpr int kFftHeight = 288;
  static constexpr size_t kBins = static_cast<size_t>(kSpectrumWidth) * kFftHeight;

  // A gain is positive, so a bin left at -1 fails the tests' checks.
  RegularizedInverseTest() : spectrum(2 * kBins, 0.0f), response(kBins, -1.0f) {
    for (size_t k = 0; k < kBins; ++k) spectrum[2 * k + 1] = 1e6f;  // never read
  }
  void SetMagnitude(size_t k, float a) { spectrum[2 * k] = a; }
  void Run(float wn) {
    RegularizedInverse(spectrum.data(), kSpectrumWidth, kFftHeight, wn, 1.0f, response.data());
  }

  std::vector<float> spectrum;
  std::vector<float> response;
};

TEST_F(RegularizedInverseTest, GainsForTheFirstBinsOfAFieldTransform) {
  // The largest magnitude sits in the last bin, beyond a smaller one in the first.
  SetMagnitude(0, 0.5f);
  SetMagnitude(kBins - 1, 1.0f);
  Run(0.05f);
  // g = ((1 + wn) / N) / (1 - wn) = 9.968102e-6 with N = 110880 bins, and e = wn * M = 0.05.
  EXPECT_EQ(9.4934303e-06f, response[kBins - 1]);
  // Bin 1 has magnitude 0, so e alone keeps its gain finite: g / 0.05.
  EXPECT_EQ(1.99362039e-04f, response[1]);
  EXPECT_FLOAT_EQ(9.968102e-6f, response[1] * 0.05f);
  EXPECT_FLOAT_EQ(9.968102e-6f / 0.55f, response[0]);
  EXPECT_NEAR(21.0, double{response[1]} / response[kBins - 1], 1e-5);
}

TEST_F(RegularizedInverseTest, LargestOverSmallestGainIsOnePlusWnOverWn) {
  for (float wn : {0.0001f, 0.05f, 0.5f}) {
    SCOPED_TRACE(wn);
    // Magnitudes run from 0 to 96 / 8 = 12, so both extremes of the gain occur. For wn = 0.05 the
    // divisors are 0.6 and 12.6, a ratio of 21.
    for (size_t k = 0; k < kBins; ++k) SetMagnitude(k, static_cast<float>(k % 97) / 8.0f);
    Run(wn);
    float smallest = response[0];
    float largest = response[0];
    for (float v : response) {
      ASSERT_TRUE(std::isfinite(v) && v > 0.0f);
      smallest = std::fmin(smallest, v);
      largest = std::fmax(largest, v);
    }
    // The tolerance grows with the expected ratio, which is 3 for wn = 0.5 but 10001 for wn =
    // 0.0001.
    EXPECT_NEAR((1.0 + wn) / wn, double{largest} / smallest, 1e-5 * (1.0 + wn) / wn);
  }
}

// The sign is plus where row + column is even, so with 3 bins per row the second row starts with
// -4. The 99 filler shows that imaginary parts are written as 0 rather than left.
TEST(CentreResponse, AlternatesTheSignAndClearsImaginaryParts) {
  const std::vector<float> response = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<float> spectrum(2 * response.size(), 99.0f);
  CentreResponse(response.data(), spectrum.data(), 3, 4);
  const std::vector<float> expected = {1,  0, -2, 0, 3,   0, -4, 0, 5,   0, -6, 0,
                                       7,  0, -8, 0, 9,   0, -10, 0, 11, 0, -12, 0};
  EXPECT_EQ(expected, spectrum);
}

// The inverse two-dimensional transform of a half spectrum (unnormalised, exponent sign +1),
// computed directly from its definition: the columns beyond the half are the conjugates of
// their mirror images.
std::vector<double> InverseTransform(const std::vector<float>& spectrum, int fftWidth,
                                     int fftHeight) {
  const int spectrumWidth = fftWidth / 2 + 1;
  const double pi = std::acos(-1.0);
  std::vector<double> samples(static_cast<size_t>(fftWidth) * fftHeight);
  // Costs (fftWidth * fftHeight) squared terms, 2304 for the 8 x 6 transform below, so it suits
  // tiny sizes.
  for (int n = 0; n < fftHeight; ++n) {
    for (int m = 0; m < fftWidth; ++m) {
      std::complex<double> sum = 0.0;
      for (int r = 0; r < fftHeight; ++r) {
        for (int c = 0; c < fftWidth; ++c) {
          const bool stored = c < spectrumWidth;
          // The mirror of bin (r, c) is (-r, -c) modulo the size; the remainder keeps row 0 at row
          // 0. For 8 x 6, row 1, column 6 is read from row 5, column 2 and conjugated.
          const int row = stored ? r : (fftHeight - r) % fftHeight;
          const size_t k = static_cast<size_t>(row) * spectrumWidth + (stored ? c : fftWidth - c);
          std::complex<double> bin(spectrum[2 * k], spectrum[2 * k + 1]);
          if (!stored) bin = std::conj(bin);
          sum += bin * std::polar(1.0, 2 * pi * (double(r) * n / fftHeight +
                                                 double(c) * m / fftWidth));
        }
      }
      // For the spectrum of a real picture the imaginary parts cancel, so dropping them loses
      // nothing but rounding.
      samples[static_cast<size_t>(n) * fftWidth + m] = sum.real();
    }
  }
  return samples;
}

// Alternating signs in the spectrum shift the samples by half the transform in each direction when
// both sizes are even. The impulse so moves from (0, 0) to row 3, column 4, with height 8 * 6 = 48
// because the inverse is unnormalised.
TEST(CentreResponse, PlacesTheKernelOriginAtTheCentreOfTheTransform) {
  // A flat response is an impulse at the kernel's origin.
  const int fftWidth = 8;
  const int fftHeight = 6;
  const int spectrumWidth = fftWidth / 2 + 1;
  const std::vector<float> response(static_cast<size_t>(spectrumWidth) * fftHeight, 1.0f);
  std::vector<float> spectrum(2 * response.size());
  CentreResponse(response.data(), spectrum.data(), spectrumWidth, fftHeight);

  const std::vector<double> kernel = InverseTransform(spectrum, fftWidth, fftHeight);
  for (int n = 0; n < fftHeight; ++n) {
    for (int m = 0; m < fftWidth; ++m) {
      const bool centre = n == fftHeight / 2 && m == fftWidth / 2;
      EXPECT_NEAR(centre ? fftWidth * fftHeight : 0.0, kernel[n * fftWidth + m], 1e-9)
          << "row " << n << ", column " << m;
    }
  }
}

// The weights follow 0.46 + 0.54 cos(pi d / 12) for distance d up to the radius of 12, and are 0
// beyond it. That gives 1 at d = 0, 0.46 at d = 6 and -0.08 at d = 12, so the rim itself still
// counts as inside.
TEST(TaperKernel, WeighsEachSampleByItsDistanceFromTheCentre) {
  // 28 rows of 30 columns, 2 floats of row padding; the centre is row 14, column 15.
  constexpr int kRows = 28;
  constexpr int kColumns = 30;
  constexpr int kPitch = 32;
  constexpr int kCy = kRows / 2;
  constexpr int kCx = kColumns / 2;
  // Samples of 1 make the result equal the weight itself.
  std::vector<float> buffer(kPitch * kRows, 1.0f);
  for (int r = 0; r < kRows; ++r) {
    buffer[r * kPitch + kColumns] = 5.0f;
    buffer[r * kPitch + kColumns + 1] = 5.0f;
  }
  // A sample other than 1 shows that the weight multiplies what is there instead of replacing it.
  buffer[kCy * kPitch + kCx - 1] = 3.0f;
  TaperKernel(buffer.data(), kPitch, kColumns, kRows, 12);

  const auto at = [&](int dy, int dx) { return buffer[(kCy + dy) * kPitch + kCx + dx]; };
  const struct {
    int dy, dx;
    float expected;
  } kCases[] = {
      {0, 0, 1.0f},
      {0, 1, 0.981599867f},
      {6, 0, 0.459998012f},
      // d = sqrt(34) in single precision; in double precision it would give 0.483888894.
      {3, -5, 0.483888924f},
      {0, 12, -0.0799999982f},
      {-12, 0, -0.0799999982f},
      {12, 1, 0.0f},
      {-9, -9, 0.0f},
      {0, -1, 3.0f * 0.981599867f},
  };
  for (const auto& t : kCases) {
    SCOPED_TRACE(testing::Message() << "dy " << t.dy << ", dx " << t.dx);
    EXPECT_EQ(t.expected, at(t.dy, t.dx));
  }
  // The first row lies 14 from the centre and the first column 15, both beyond the radius.
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(0.0f, buffer[c]) << "first row, column " << c;
  for (int r = 0; r < kRows; ++r) {
    EXPECT_EQ(0.0f, buffer[r * kPitch]) << "first column, row " << r;
    EXPECT_EQ(5.0f, buffer[r * kPitch + kColumns]) << "row padding, row " << r;
    EXPECT_EQ(5.0f, buffer[r * kPitch + kColumns + 1]) << "row padding, row " << r;
  }
}

TEST(ScaleMagnitudes, MultipliesByTheRoundedReciprocalOfTheTransformArea) {
  // An odd transform width of 5 has 3 bins per row; 5 x 3 = 15 samples.
  const float q = 0.0666666701f;
  // The real slots hold the magnitudes; the nonzero imaginary slots, such as 8 and 2, must not
  // affect the response.
  std::vector<float> spectrum = {3.0f, 8.0f, 1.0f, -1.0f, 0.0f, 2.0f, 7.0f, 0.0f, 13.0f,
                                 0.0f, 1.5f, 0.0f, 15.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.0f};
  std::vector<float> response(9, -1.0f);
  ScaleMagnitudes(5, 3, response.data(), spectrum.data());
  // 3 / 15 would give 0.200000003, 7 / 15 0.466666669: the product is by q, not a division.
  const std::vector<float> expected = {0.200000018f, q,         0.0f,
                                       0.466666698f, 0.866666734f, 0.100000009f,
                                       15.0f * q,    6.66666698f,  0.0333333351f};
  EXPECT_EQ(expected, response);
}

}  // namespace

}  // namespace velmo
