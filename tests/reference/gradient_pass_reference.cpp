/*
 * Sums, over both axes, the shrunk difference that enters a sample minus the one that leaves it,
 * on a picture that wraps around.
 */
#include <cstddef>

#include "tests/reference/gradient_pass_reference.h"

namespace velmo {

void ShrinkDivergenceReference(const float* x, float* z, int width, int height,
                               const ShrinkTable& table) {
  auto at = [&](int r, int c) {
    // Adding the size keeps the remainder non-negative: with height 4, row -1 becomes 3.
    return x[static_cast<ptrdiff_t>((r + height) % height) * width + (c + width) % width];
  };
  auto wx = [&](int r, int c) { return Shrink(table, at(r, c + 1) - at(r, c)); };
  auto wy = [&](int r, int c) { return Shrink(table, at(r + 1, c) - at(r, c)); };
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      z[static_cast<ptrdiff_t>(r) * width + c] =
          (wx(r, c - 1) - wx(r, c)) + (wy(r - 1, c) - wy(r, c));
    }
  }
}

}  // namespace velmo
