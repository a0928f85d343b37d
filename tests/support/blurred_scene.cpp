/*
 * Makes a repeatable synthetic picture and a blurred crop of it. MakeScene paints 400 shapes over
 * a flat background, each drawn over the earlier ones, from a small random generator. BlurredCrop
 * turns the project's PSF drawing into a list of weighted offsets and sums the scene through them
 * around each pixel of the centred crop.
 */
#include "tests/support/blurred_scene.h"

#include <algorithm>
#include <cmath>

#include "core/design/psf.h"

namespace velmo::test {

Scene MakeScene(int width, int height, uint32_t seed) {
  Scene scene{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 100.0f)};
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state](int limit) {
    // Unsigned arithmetic wraps by definition, so a seed gives the same scene everywhere. The low
    // bits of such a generator repeat quickly, hence the shift by 8 before the remainder.
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(limit));
  };
  for (int shape = 0; shape < 400; ++shape) {
    const int cy = next(height), cx = next(width);
    // The inner draw picks small shapes of size 2 to 13 or large ones of 2 to 49. Adding, removing
    // or reordering draws changes the scene of every seed.
    const int size = 2 + next(next(2) ? 12 : 48);
    const float level = static_cast<float>(20 + next(216));
    const bool disc = next(2) == 0;
    for (int r = std::max(0, cy - size); r < std::min(height, cy + size + 1); ++r) {
      for (int c = std::max(0, cx - size); c < std::min(width, cx + size + 1); ++c) {
        const int dy = r - cy, dx = c - cx;
        if (!disc || dy * dy + dx * dx <= size * size) {
          scene.samples[static_cast<std::size_t>(r) * width + c] = level;
        }
      }
    }
  }
  return scene;
}

std::vector<float> BlurredCrop(const Scene& scene, int width, int height, bool line, int x, int y) {
  constexpr int kSide = 63;  // holds every drawing that fits the 32-sample margin
  std::vector<float> psf(kSide * kSide, 0.0f);
  if (line && x == 0 && y == 0) {
    // A single weight of 1 in the centre, row 31 and column 31, makes the convolution copy the
    // crop.
    psf[kSide / 2 * kSide + kSide / 2] = 1.0f;
  } else {
    BuildPsf(x, psf.data(), line, y, kSide, kSide, 0.0f);
  }
  struct Tap {
    int dy, dx;
    float weight;
  };
  std::vector<Tap> taps;
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      if (psf[r * kSide + c] != 0.0f)
        taps.push_back({r - kSide / 2, c - kSide / 2, psf[r * kSide + c]});
    }
  }
  const int top = (scene.height - height) / 2, left = (scene.width - width) / 2;
  std::vector<float> out(static_cast<std::size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      double sum = 0.0;
      // Offsets are subtracted, as convolution requires. They reach 31 samples either way and at()
      // checks no bounds, which is why the scene needs its margin around the crop.
      for (const Tap& tap : taps) sum += tap.weight * scene.at(top + r - tap.dy, left + c - tap.dx);
      out[static_cast<std::size_t>(r) * width + c] = std::round(static_cast<float>(sum));
    }
  }
  return out;
}

}  // namespace velmo::test
