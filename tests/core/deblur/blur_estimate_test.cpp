#include "core/deblur/blur_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/design/psf.h"

namespace velmo {
namespace {

// A picture with the spectrum of a natural scene: overlapping discs and boxes of random grey
// levels and sizes over a background, the same for the same seed.
struct Scene {
  int width;
  int height;
  std::vector<float> samples;
  float at(int r, int c) const { return samples[static_cast<std::size_t>(r) * width + c]; }
};

Scene MakeScene(int width, int height, uint32_t seed) {
  Scene scene{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 100.0f)};
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state](int limit) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(limit));
  };
  for (int shape = 0; shape < 400; ++shape) {
    const int cy = next(height), cx = next(width);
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

// The scene's middle, width x height, convolved with the blur as a camera would (the light
// from outside the crop included) and rounded to 8-bit levels.
std::vector<float> BlurredCrop(const Scene& scene, int width, int height, const BlurShape& blur) {
  constexpr int kSide = 101;  // holds every drawing of the tests' range
  std::vector<float> psf(kSide * kSide);
  if (blur.x == 0 && blur.y == 0) {
    std::fill(psf.begin(), psf.end(), 0.0f);
    psf[kSide / 2 * kSide + kSide / 2] = 1.0f;
  } else {
    BuildPsf(blur.x, psf.data(), blur.line, blur.y, kSide, kSide, 0.0f);
  }
  struct Tap {
    int dy, dx;
    float weight;
  };
  std::vector<Tap> taps;
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      if (psf[r * kSide + c] != 0.0f) taps.push_back({r - kSide / 2, c - kSide / 2, psf[r * kSide + c]});
    }
  }
  const int top = (scene.height - height) / 2, left = (scene.width - width) / 2;
  std::vector<float> out(static_cast<std::size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      double sum = 0.0;
      for (const Tap& tap : taps) sum += tap.weight * scene.at(top + r - tap.dy, left + c - tap.dx);
      out[static_cast<std::size_t>(r) * width + c] = std::round(static_cast<float>(sum));
    }
  }
  return out;
}

BlurVerdict Estimate(const std::vector<std::vector<float>>& pictures, int width, int height) {
  BlurEstimator estimator(width, height);
  for (const std::vector<float>& picture : pictures) estimator.AddPicture(picture.data(), width);
  return VoteOnBlur(estimator.Rank());
}

TEST(BlurEstimateTest, FindsLinesAndDisksOnASmallBlurredPicture) {
  constexpr int kWidth = 320, kHeight = 288;
  const BlurShape cases[] = {
      {true, 6, 2}, {true, 4, 0}, {true, 0, 5}, {true, 3, -7}, {true, 12, -3},
      {false, 3, 0}, {false, 6, 0},
  };
  for (const BlurShape& blur : cases) {
    SCOPED_TRACE(DescribeBlur(blur));
    std::vector<std::vector<float>> frames;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      frames.push_back(BlurredCrop(MakeScene(kWidth + 64, kHeight + 64, seed), kWidth, kHeight, blur));
    }
    const BlurVerdict verdict = Estimate(frames, kWidth, kHeight);
    EXPECT_EQ(DescribeBlur(verdict.winner.blur), DescribeBlur(blur));
    EXPECT_TRUE(verdict.confident) << "score " << verdict.winner.score;
    EXPECT_EQ(verdict.agreeing, 3);
    EXPECT_GT(verdict.winner.score, verdict.runnerUp.score);
  }
}

TEST(BlurEstimateTest, HasNoConfidentAnswerWithoutABlur) {
  constexpr int kWidth = 320, kHeight = 288;
  std::vector<std::vector<float>> sharp;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    sharp.push_back(BlurredCrop(MakeScene(kWidth + 64, kHeight + 64, seed), kWidth, kHeight, {true, 0, 0}));
  }
  const BlurVerdict verdict = Estimate(sharp, kWidth, kHeight);
  EXPECT_FALSE(verdict.confident) << DescribeBlur(verdict.winner.blur) << " " << verdict.winner.score;

  const std::vector<float> flat(static_cast<std::size_t>(kWidth) * kHeight, 77.0f);
  const BlurVerdict none = Estimate({flat, flat}, kWidth, kHeight);
  EXPECT_FALSE(none.confident);
  EXPECT_EQ(none.winner.score, 0.0);
}

}  // namespace
}  // namespace velmo
