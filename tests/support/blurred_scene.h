#pragma once
// Pictures for tests of the blur estimate: a scene with the spectrum of a natural picture, and
// that scene blurred as a camera blurs it.

#include <cstdint>
#include <vector>

namespace velmo::test {

// width x height grey levels, sample (r, c) at r * width + c, rows top to bottom.
struct Scene {
  int width;
  int height;
  std::vector<float> samples;
  float at(int r, int c) const { return samples[static_cast<std::size_t>(r) * width + c]; }
};

// Overlapping discs and boxes of random grey levels (20 to 235) and sizes over a background,
// the same for the same seed.
Scene MakeScene(int width, int height, uint32_t seed);

// The middle width x height of scene (32 or more samples smaller on every side than it),
// convolved with the blur drawn by the project's PSF (rows down, columns right, as on screen;
// x = y = 0 for a line means no blur) with the light from outside the crop included, and
// rounded to whole levels.
std::vector<float> BlurredCrop(const Scene& scene, int width, int height, bool line, int x, int y);

}  // namespace velmo::test
