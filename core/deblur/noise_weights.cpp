#include "core/deblur/noise_weights.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {

namespace {

// The sigma from a histogram of the blocks' values in 8-bit levels (see EstimateNoise), whose
// counts add up to 2 * half.
template <typename Count>
double SigmaFromHistogram(const Count* histogram, double half) {
  double below = 0.0;  // counts in the bins before k
  size_t k = 0;
  while (below + histogram[k] < half) below += histogram[k++];
  const double lo = k == 0 ? 0.0 : static_cast<double>(k) - 0.5;
  const double binWidth = k == 0 ? 0.5 : 1.0;
  const double median = lo + (half - below) / histogram[k] * binWidth;
  return median / (2.0 * 0.6745);
}

// The steps of a level in which EstimateNoise shares a block between two bins.
constexpr int kLevelSteps = 256;

}  // namespace

template <typename Sample>
double EstimateNoise(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height,
                     double levelsPerUnit) {
  const int blockRows = height / 2;
  const int blockColumns = width / 2;
  if (blockRows == 0 || blockColumns == 0) return 0.0;
  // Counts in steps; one bin more, which the last bin's shares of 0 reach.
  uint64_t histogram[kNoiseBins + 1] = {};
  using Value = std::conditional_t<std::is_floating_point_v<Sample>, double, long>;
  auto sample = [step](const uint8_t* row, int c) -> Value {
    Sample v;
    std::memcpy(&v, row + static_cast<ptrdiff_t>(c) * step, sizeof v);
    if constexpr (std::is_floating_point_v<Sample>) {
      // Chroma is centred on 0, so the range kept is -1 to 1; NaN counts as 0, and the
      // infinities at the ends.
      if (std::isnan(v)) return 0.0;
      return std::clamp(v, -1.0f, 1.0f);
    } else {
      return static_cast<long>(v);
    }
  };
  const double toSteps = levelsPerUnit * kLevelSteps;
  // Samples may hold more bits than their format says; those count in the last bin.
  constexpr double kLastStep = static_cast<double>((kNoiseBins - 1) * kLevelSteps);
  for (int br = 0; br < blockRows; ++br) {
    const uint8_t* top = base + static_cast<ptrdiff_t>(2 * br) * pitch;
    const uint8_t* bottom = top + pitch;
    for (int bc = 0; bc < blockColumns; ++bc) {
      const Value r = sample(top, 2 * bc) - sample(top, 2 * bc + 1) - sample(bottom, 2 * bc) +
                      sample(bottom, 2 * bc + 1);
      // To the nearest step. A whole number of levels, as every depth holds an 8-bit picture,
      // is within rounding of a multiple of kLevelSteps and so counts in its own bin alone.
      const auto steps = static_cast<size_t>(
          std::min(static_cast<double>(std::abs(r)) * toSteps + 0.5, kLastStep));
      const size_t k = steps / kLevelSteps;
      const size_t share = steps % kLevelSteps;
      histogram[k] += kLevelSteps - share;
      histogram[k + 1] += share;
    }
  }
  return SigmaFromHistogram(histogram, static_cast<double>(blockRows) * blockColumns *
                                           kLevelSteps / 2.0);
}

template double EstimateNoise<uint8_t>(const uint8_t*, ptrdiff_t, int, int, int, double);
template double EstimateNoise<float>(const uint8_t*, ptrdiff_t, int, int, int, double);
template double EstimateNoise<uint16_t>(const uint8_t*, ptrdiff_t, int, int, int, double);

double EstimateNoiseBytes(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height) {
  const int blockRows = height / 2;
  const int blockColumns = width / 2;
  if (blockRows == 0 || blockColumns == 0) return 0.0;
  constexpr size_t kBins = kNoiseBins;
  uint32_t histogram[4 * kBins] = {};
  for (int br = 0; br < blockRows; ++br) {
    const uint8_t* const top = base + static_cast<ptrdiff_t>(2 * br) * pitch;
    const uint8_t* const bottom = top + pitch;
    int bc = 0;
#if defined(__SSE2__)
    if (step == 1) {
      const __m128i zero = _mm_setzero_si128();
      // (a - c) - (b - d) from the 16-bit differences of the two rows.
      const __m128i plusMinus = _mm_set1_epi32(static_cast<int>(0xFFFF0001u));
      alignas(16) uint16_t values[8];
      for (; bc + 8 <= blockColumns; bc += 8) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * bc));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * bc));
        __m128i low = _mm_madd_epi16(
            _mm_sub_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero)), plusMinus);
        __m128i high = _mm_madd_epi16(
            _mm_sub_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero)), plusMinus);
        const __m128i lowSign = _mm_srai_epi32(low, 31);
        const __m128i highSign = _mm_srai_epi32(high, 31);
        low = _mm_sub_epi32(_mm_xor_si128(low, lowSign), lowSign);
        high = _mm_sub_epi32(_mm_xor_si128(high, highSign), highSign);
        _mm_store_si128(reinterpret_cast<__m128i*>(values), _mm_packs_epi32(low, high));
        for (int i = 0; i < 8; ++i) ++histogram[(i & 3) * kBins + values[i]];
      }
    }
#endif
    for (; bc < blockColumns; ++bc) {
      const uint8_t* const a = top + static_cast<ptrdiff_t>(2 * bc) * step;
      const uint8_t* const c = bottom + static_cast<ptrdiff_t>(2 * bc) * step;
      const int r = a[0] - a[step] - c[0] + c[step];
      ++histogram[(bc & 3) * kBins + static_cast<size_t>(r < 0 ? -r : r)];
    }
  }
  for (size_t k = 0; k < kBins; ++k) {
    histogram[k] += histogram[kBins + k] + histogram[2 * kBins + k] + histogram[3 * kBins + k];
  }
  return SigmaFromHistogram(histogram, static_cast<double>(blockRows) * blockColumns / 2.0);
}

double EffectiveSigma(double sigma, int halfExtent) {
  // For half-extent 30 the floor is 18 / 6 = 3, so sigma 1 becomes 3 and sigma 5 stays; up to 12
  // the floor is not positive.
  return std::max(sigma, (halfExtent - 12) / 6.0);
}

DeblurWeights WeightsForNoise(double sigma, double sparseGain) {
  const double s2 = sigma * sigma + 0.25;
  return {std::clamp(2.5e-3 * s2, 3e-4, 0.1),
          std::clamp(sparseGain * 65025.0 / (6.0 * s2), 300.0, 1e5)};
}

}  // namespace velmo
