/*
 * Sums the squared byte differences over the compared area and expresses their mean in decibels
 * against a peak of 255.
 */
#include "cli/picture_psnr.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace velmo {

double PlanePsnr(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB, int width, int height,
                 int margin) {
  // A margin that leaves no sample would bring count to zero or below: a width of 16 with margin 8
  // compares the whole picture instead.
  if (2 * margin >= width || 2 * margin >= height) margin = 0;
  double squares = 0.0;
  for (int y = margin; y < height - margin; ++y) {
    const uint8_t* rowA = a + static_cast<ptrdiff_t>(y) * pitchA;
    const uint8_t* rowB = b + static_cast<ptrdiff_t>(y) * pitchB;
    for (int x = margin; x < width - margin; ++x) {
      const double d = static_cast<double>(rowA[x]) - rowB[x];
      squares += d * d;
    }
  }
  if (squares == 0.0) return std::numeric_limits<double>::infinity();
  const double count = static_cast<double>(width - 2 * margin) * (height - 2 * margin);
  return 10.0 * std::log10(255.0 * 255.0 * count / squares);
}

}  // namespace velmo
