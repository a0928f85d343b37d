/*
 * Makes repeatable test pictures and converts them between grey levels and stored samples.
 * MakeScene paints a scene larger than the wanted frame, and BlurredCrop turns a drawn blur into a
 * list of taps that ConvolvedCrop applies to the scene's middle. NoisyBlurredFrame chains these
 * and adds seeded noise. The sample functions share one scaling in both directions, so a plane can
 * be written, filtered and compared as levels from 0 to 255.
 */
#include "tests/support/blurred_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "core/design/psf.h"

namespace velmo::test {

Scene MakeScene(int width, int height, uint32_t seed) {
  Scene scene{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 100.0f)};
  // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same sequence with
  // every compiler.
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state](int limit) {
    state = state * 1664525u + 1013904223u;
    // The low 8 bits are dropped because the low bits of such a generator repeat after short
    // periods. The result is in 0..limit-1.
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(limit));
  };
  for (int shape = 0; shape < 400; ++shape) {
    // The order of the draws is part of the scene: swapping or adding one changes every shape
    // after it.
    const int cy = next(height), cx = next(width);
    // Half of the shapes reach 2 to 13 samples from their centre, the others 2 to 49.
    const int size = 2 + next(next(2) ? 12 : 48);
    const float level = static_cast<float>(20 + next(216));
    const bool disc = next(2) == 0;
    for (int r = std::max(0, cy - size); r < std::min(height, cy + size + 1); ++r) {
      for (int c = std::max(0, cx - size); c < std::min(width, cx + size + 1); ++c) {
        const int dy = r - cy, dx = c - cx;
        if (!disc || dy * dy + dx * dx <= size * size) {
          // Later shapes paint over earlier ones, which gives the overlaps.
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
    // A single 1 at the centre, row 31 and column 31 of 63, leaves the picture as it is.
    psf[kSide / 2 * kSide + kSide / 2] = 1.0f;
  } else {
    BuildPsf(x, psf.data(), line, y, kSide, kSide, 0.0f);
  }
  std::vector<Tap> taps;
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      // Taps count from the centre, so offsets run from -31 to 31 and stay inside the 32-sample
      // margin.
      if (psf[r * kSide + c] != 0.0f)
        taps.push_back({r - kSide / 2, c - kSide / 2, psf[r * kSide + c]});
    }
  }
  return ConvolvedCrop(scene, width, height, taps);
}

std::vector<float> ConvolvedCrop(const Scene& scene, int width, int height,
                                 const std::vector<Tap>& taps) {
  const int top = (scene.height - height) / 2, left = (scene.width - width) / 2;
  std::vector<float> out(static_cast<std::size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      double sum = 0.0;
      // The offset is subtracted, as convolution asks: a tap at dy = 1 moves light one row down.
      // Scene::at checks no bounds, so the taps must fit the margin.
      for (const Tap& tap : taps) sum += tap.weight * scene.at(top + r - tap.dy, left + c - tap.dx);
      out[static_cast<std::size_t>(r) * width + c] = std::round(static_cast<float>(sum));
    }
  }
  return out;
}

std::vector<float> NoisyBlurredFrame(int width, int height, double sigma, int bits) {
  // 1 level for 8 bits, 255 / 1023 (about 0.249) for 10.
  const double step = 255.0 / ((1 << bits) - 1);
  std::vector<float> frame =
      BlurredCrop(MakeScene(width + 64, height + 64, 4), width, height, true, 3, 1);
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0.0, sigma);
  for (float& v : frame) {
    v = static_cast<float>(std::clamp(std::round((v + noise(rng)) / step) * step, 0.0, 255.0));
  }
  return frame;
}

double StoredSample(double level, int bits) {
  if (bits == 32) return static_cast<double>(static_cast<float>(level) / 255.0f);
  // Level 128 in 10 bits is 128 * 1023 / 255 = 513.5, stored as 514.
  return std::round(level * ((1 << bits) - 1) / 255.0);
}

std::vector<uint8_t> StoredSamples(const std::vector<float>& levels, int bits) {
  const size_t size = bits == 8 ? 1 : bits == 32 ? 4 : 2;
  std::vector<uint8_t> stored(levels.size() * size);
  for (size_t i = 0; i < levels.size(); ++i) {
    const double v = StoredSample(levels[i], bits);
    uint8_t* const at = &stored[i * size];
    if (bits == 32) {
      const auto f = static_cast<float>(v);
      // Copied as bytes, because the byte buffer promises no alignment for a float.
      std::memcpy(at, &f, 4);
    } else if (bits > 8) {
      const auto u = static_cast<uint16_t>(v);
      std::memcpy(at, &u, 2);
    } else {
      *at = static_cast<uint8_t>(v);
    }
  }
  return stored;
}

std::vector<double> LevelsOfSamples(const uint8_t* samples, size_t count, int bits) {
  std::vector<double> levels;
  for (size_t i = 0; i < count; ++i) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, samples + 4 * i, 4);
      levels.push_back(f * 255.0);
    } else if (bits > 8) {
      uint16_t u;
      std::memcpy(&u, samples + 2 * i, 2);
      levels.push_back(u * 255.0 / ((1 << bits) - 1));
    } else {
      levels.push_back(samples[i]);
    }
  }
  return levels;
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double largest = 0.0;
  // Samples past the shorter picture are ignored, and an empty picture gives 0, so callers that
  // care must compare the sizes themselves.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    largest = std::max(largest,
                       std::abs(std::clamp(a[i], 0.0, 255.0) - std::clamp(b[i], 0.0, 255.0)));
  }
  return largest;
}

}  // namespace velmo::test
