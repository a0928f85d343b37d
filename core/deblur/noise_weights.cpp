#include "core/deblur/noise_weights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace velmo {

size_t NoiseHistogramBins(int bits) { return (size_t{2} << bits) - 1; }

template <typename Sample>
double EstimateNoise(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height,
                     uint32_t* histogram, size_t bins) {
  const int blockRows = height / 2;
  const int blockColumns = width / 2;
  if (blockRows == 0 || blockColumns == 0) return 0.0;
  std::fill_n(histogram, bins, 0u);
  auto sample = [step](const uint8_t* row, int c) -> long {
    Sample v;
    std::memcpy(&v, row + static_cast<ptrdiff_t>(c) * step, sizeof v);
    if constexpr (std::is_floating_point_v<Sample>) {
      // Floats count as 16-bit integers; the clamp keeps NaN and the out-of-range at an end.
      const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
      return std::lround(clamped * 65535.0f);
    } else {
      return static_cast<long>(v);
    }
  };
  for (int br = 0; br < blockRows; ++br) {
    const uint8_t* top = base + static_cast<ptrdiff_t>(2 * br) * pitch;
    const uint8_t* bottom = top + pitch;
    for (int bc = 0; bc < blockColumns; ++bc) {
      const long r = sample(top, 2 * bc) - sample(top, 2 * bc + 1) - sample(bottom, 2 * bc) +
                     sample(bottom, 2 * bc + 1);
      // Samples may hold more bits than their format says; those count in the last bin.
      ++histogram[std::min(static_cast<size_t>(r < 0 ? -r : r), bins - 1)];
    }
  }
  const double half = static_cast<double>(blockRows) * blockColumns / 2.0;
  double below = 0.0;  // blocks in the bins before k
  size_t k = 0;
  while (below + histogram[k] < half) below += histogram[k++];
  const double lo = k == 0 ? 0.0 : static_cast<double>(k) - 0.5;
  const double binWidth = k == 0 ? 0.5 : 1.0;
  const double median = lo + (half - below) / histogram[k] * binWidth;
  return median / (2.0 * 0.6745);
}

template double EstimateNoise<uint8_t>(const uint8_t*, ptrdiff_t, int, int, int, uint32_t*,
                                       size_t);
template double EstimateNoise<float>(const uint8_t*, ptrdiff_t, int, int, int, uint32_t*,
                                     size_t);
template double EstimateNoise<uint16_t>(const uint8_t*, ptrdiff_t, int, int, int, uint32_t*,
                                        size_t);

double EffectiveSigma(double sigma, int halfExtent) {
  return std::max(sigma, (halfExtent - 12) / 6.0);
}

DeblurWeights WeightsForNoise(double sigma) {
  const double s2 = sigma * sigma + 0.25;
  return {std::clamp(2.5e-3 * s2, 3e-4, 0.1), std::clamp(65025.0 / (6.0 * s2), 300.0, 1e5)};
}

}  // namespace velmo
