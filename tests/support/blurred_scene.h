#pragma once
// Pictures for tests of the blur and noise estimates: a scene with the spectrum of a natural
// picture, that scene blurred as a camera blurs it, with noise, and stored at any depth.

#include <cstddef>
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

// One sample of a blur: weight at offset (dy, dx) (rows down, columns right).
struct Tap {
  int dy, dx;
  float weight;
};

// The middle width x height of scene convolved with the taps (which reach no further than the
// margin), with the light from outside the crop included, rounded to whole levels.
std::vector<float> ConvolvedCrop(const Scene& scene, int width, int height,
                                 const std::vector<Tap>& taps);

// A frame as a camera gives it, for tests of the noise estimate: a width x height crop of a
// scene blurred by a line of x = 3, y = 1, with Gaussian noise of sigma levels (the same on
// every run) added before the rounding to the steps of a `bits`-bit picture (whole levels for
// 8 bits, 255 / 1023 of a level for 10) in 0..255.
std::vector<float> NoisyBlurredFrame(int width, int height, double sigma, int bits = 8);

// The sample that holds `level` 8-bit levels in `bits` bits with full-range scaling, as the
// filters read it: round(level (2^bits - 1) / 255) for integers of 8 to 16 bits, level / 255
// for floats (bits 32).
double StoredSample(double level, int bits);

// Every level so stored, as a plane's samples lie in memory: one byte each for 8 bits, two
// (little-endian) for 9 to 16, a float for 32.
std::vector<uint8_t> StoredSamples(const std::vector<float>& levels, int bits);

// The levels that `count` samples so laid out hold, as the filters read them (unrounded).
std::vector<double> LevelsOfSamples(const uint8_t* samples, size_t count, int bits);

// The largest difference between two pictures' levels over the samples both have, each
// clamped to 0..255 first: float samples leave the filters unclamped, integers clamped to
// their range.
double LargestDifference(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace velmo::test
