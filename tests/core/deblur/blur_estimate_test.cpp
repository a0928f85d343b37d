/*
 * Synthetic scenes are blurred by a known shape and handed to the estimator, whose verdict must
 * name that shape again. Whole sizes go through BlurredFrames and half sizes through AreaSampled;
 * both kinds of frames then pass through Estimate, which adds every picture before it asks for one
 * verdict. The later tests skip the pictures: they check how shapes print and which tile sizes are
 * chosen, then give hand-written rankings to VoteOnBlur and pass its result on to ConfirmAtZeros,
 * which can withdraw confidence.
 */
#include "core/deblur/blur_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/support/blurred_scene.h"

namespace velmo {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 288;

// Three different scenes, each blurred the same way.
std::vector<std::vector<float>> BlurredFrames(const BlurShape& blur) {
  std::vector<std::vector<float>> frames;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    // The scene is 64 samples larger each way than the crop (384 by 352), which leaves room for
    // blur taps that reach past the crop's edges.
    const test::Scene scene = test::MakeScene(kWidth + 64, kHeight + 64, seed);
    frames.push_back(test::BlurredCrop(scene, kWidth, kHeight, blur.line, blur.x, blur.y));
  }
  return frames;
}

// A new estimator for each call keeps pictures of one case out of the next case's verdict.
BlurVerdict Estimate(const std::vector<std::vector<float>>& frames) {
  BlurEstimator estimator(kWidth, kHeight);
  for (const std::vector<float>& frame : frames) estimator.AddPicture(frame.data(), kWidth);
  return estimator.Estimate();
}

TEST(BlurEstimateTest, FindsLinesAndDisksOnASmallBlurredPicture) {
  const BlurShape cases[] = {
      {true, 6, 2},   {true, 4, 0},  {true, 0, 5},  {true, 3, -7},
      {true, 12, -3}, {false, 3, 0}, {false, 6, 0},
  };
  for (const BlurShape& blur : cases) {
    SCOPED_TRACE(DescribeBlur(blur));
    const BlurVerdict verdict = Estimate(BlurredFrames(blur));
    // Shapes are compared as text, so a failure shows both as, for example, "line x=6 y=2" rather
    // than as raw bytes.
    EXPECT_EQ(DescribeBlur(verdict.winner.blur), DescribeBlur(blur));
    EXPECT_TRUE(verdict.confident) << "score " << verdict.winner.score << " zeros " << verdict.zeros.aboveNoise << " above the noise, " << verdict.zeros.belowTrend << " below the trend";
    EXPECT_EQ(verdict.pictures, 3);
    // Each of the three pictures has to rank the true shape first by itself; a majority would be
    // enough for confidence but not for this test.
    EXPECT_EQ(verdict.agreeing, 3);
    EXPECT_GT(verdict.winner.score, verdict.runnerUp.score);
  }
}

// A continuous motion or defocus covers each sample by the part of its area in the blur: a
// centred segment of 2L + 1 samples (its thickness 0), or a disk of radius r. Drawn here by
// counting n x n points of each sample, apart from the rule the estimate shares with ZvDeblur.
std::vector<test::Tap> AreaSampled(bool line, double x, double y) {
  // Each sample is split into 24 steps per axis, an even number, so the half-sample end of a line
  // falls between two points and its share is counted exactly.
  constexpr int n = 24;
  const double extent = line ? std::max(x, std::abs(y)) : x;
  // One sample beyond the rounded-up extent takes in the partly covered ends. For a line, x and y
  // must not both be 0, since the minor axis below is found by dividing by extent.
  const int reach = static_cast<int>(std::ceil(extent)) + 1;
  std::vector<test::Tap> taps;
  double total = 0.0;
  std::vector<double> weights;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      double w = 0.0;
      if (line) {
        // Points of the segment along its major axis, each carrying its share of the length.
        const int points = n * (2 * reach + 1);
        for (int i = 0; i < points; ++i) {
          const double u = -reach - 0.5 + (i + 0.5) / n;
          // The segment ends half a sample past extent, giving a length of 2 * extent + 1. With
          // x=3.5, y=0 it runs from -4 to 4: samples -3 to 3 get 24 points each and samples -4 and
          // 4 get 12, so of 192 points the weights are 1/8 inside and 1/16 at the ends.
          if (std::abs(u) > extent + 0.5) continue;
          // u follows the longer axis in its positive direction, so when y is the longer one its
          // sign has to move to x. For x=2.5, y=-5.5 the point u=-5.5 gives px=2.5, py=-5.5, which
          // is the end the shape names.
          const double major = u, minor = u / extent * (std::abs(y) <= x ? y : (y >= 0 ? x : -x));
          const double py = std::abs(y) <= x ? minor : major;
          const double px = std::abs(y) <= x ? major : minor;
          if (std::abs(py - dy) <= 0.5 && std::abs(px - dx) < 0.5) w += 1.0;
        }
      } else {
        for (int i = 0; i < n; ++i) {
          for (int j = 0; j < n; ++j) {
            const double py = dy - 0.5 + (i + 0.5) / n, px = dx - 0.5 + (j + 0.5) / n;
            if (py * py + px * px <= x * x) w += 1.0;
          }
        }
      }
      weights.push_back(w);
      total += w;
    }
  }
  // This walk must keep the order of the loops above, because k alone ties a weight to its offset.
  // Dividing by total makes the taps sum to 1, so the blur keeps the picture's brightness.
  size_t k = 0;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx, ++k) {
      if (weights[k] > 0.0) taps.push_back({dy, dx, static_cast<float>(weights[k] / total)});
    }
  }
  return taps;
}

// At noise 1, as from a camera.
TEST(BlurEstimateTest, FindsHalfSampleSizes) {
  const BlurShape cases[] = {{true, 3.5, 0}, {true, 0, 4.5}, {true, 4.5, 3}, {true, 2.5, -5.5},
                             {false, 2.5, 0}, {false, 4.5, 0}};
  for (const BlurShape& blur : cases) {
    SCOPED_TRACE(DescribeBlur(blur));
    const std::vector<test::Tap> taps = AreaSampled(blur.line, blur.x, blur.y);
    std::vector<std::vector<float>> frames;
    // The generator is seeded once per blur, outside the loop over scenes: the three pictures get
    // different noise, while every blur meets the same sequence.
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const test::Scene scene = test::MakeScene(kWidth + 64, kHeight + 64, seed);
      frames.push_back(test::ConvolvedCrop(scene, kWidth, kHeight, taps));
      // Rounding after the noise is added leaves whole sample values, so the estimator also has to
      // cope with quantisation.
      for (float& v : frames.back()) v = std::round(v + noise(rng));
    }
    const BlurVerdict verdict = Estimate(frames);
    EXPECT_EQ(DescribeBlur(verdict.winner.blur), DescribeBlur(blur));
    EXPECT_TRUE(verdict.confident) << "score " << verdict.winner.score << " zeros "
                                   << verdict.zeros.aboveNoise << " above the noise, "
                                   << verdict.zeros.belowTrend << " below the trend";
  }
}

TEST(BlurEstimateTest, SizesPrintInWholeOrHalfSamples) {
  EXPECT_EQ(DescribeBlur({true, 3.5, -0.5}), "line x=3.5 y=-0.5");
  EXPECT_EQ(DescribeBlur({true, 6, 2}), "line x=6 y=2");
  EXPECT_EQ(DescribeBlur({false, 4.5, 0}), "disk x=4.5");
}

// A line with x=0 and y=0 covers one sample, so those frames stay sharp. The estimator may still
// name a winner for them, hence only its confidence is checked; a flat picture must also score
// exactly 0.
TEST(BlurEstimateTest, HasNoConfidentAnswerOnASharpOrFlatPicture) {
  const BlurVerdict sharp = Estimate(BlurredFrames({true, 0, 0}));
  EXPECT_FALSE(sharp.confident) << DescribeBlur(sharp.winner.blur) << " " << sharp.winner.score;

  const std::vector<float> flat(static_cast<std::size_t>(kWidth) * kHeight, 77.0f);
  const BlurVerdict none = Estimate({flat, flat});
  EXPECT_FALSE(none.confident);
  EXPECT_EQ(none.winner.score, 0.0);
}

// The expected tiles are powers of two no larger than the shorter side: 200 gives 128, while 1080
// gives 256 although 512 would fit. A side of 64 is the smallest accepted here, and 63 already
// throws.
TEST(BlurEstimateTest, TilesFitThePictureAndTooSmallOnesAreRefused) {
  EXPECT_EQ(BlurEstimator(1920, 1080).tileSize(), 256);
  EXPECT_EQ(BlurEstimator(200, 720).tileSize(), 128);
  EXPECT_EQ(BlurEstimator(64, 64).tileSize(), 64);
  EXPECT_THROW(BlurEstimator(63, 480), std::invalid_argument);
  EXPECT_THROW(BlurEstimator(640, 48), std::invalid_argument);
  // A line of extent 32 would not fit a 64-sample tile.
  EXPECT_THROW(BlurEstimator(64, 64, {32, 12}), std::invalid_argument);
}

// Rankings list the best shape first, one ranking per picture. In "split" each shape leads once,
// and one of two is no majority, yet a still wins with scores that add up to 1.4 against 0.8. In
// "below the score" both pictures agree, but 0.25 and 0.28 are too low for confidence.
TEST(BlurEstimateTest, VoteNeedsAMajorityOfPictures) {
  const BlurShape a{true, 6, 2}, b{false, 4, 0};
  auto ranking = [](BlurScore first, BlurScore second) {
    return std::vector<BlurScore>{first, second};
  };
  const struct {
    const char* name;
    std::vector<std::vector<BlurScore>> rankings;
    bool confident;
    int agreeing;
  } cases[] = {
      {"all agree", {ranking({a, 0.9}, {b, 0.2}), ranking({a, 0.8}, {b, 0.3})}, true, 2},
      {"below the score", {ranking({a, 0.25}, {b, 0.1}), ranking({a, 0.28}, {b, 0.1})}, false, 2},
      {"split", {ranking({a, 0.9}, {b, 0.2}), ranking({b, 0.6}, {a, 0.5})}, false, 1},
      {"two of three",
       {ranking({a, 0.9}, {b, 0.2}), ranking({b, 0.6}, {a, 0.5}), ranking({a, 0.7}, {b, 0.4})},
       true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BlurVerdict verdict = VoteOnBlur(c.rankings);
    EXPECT_EQ(verdict.winner.blur, a);
    EXPECT_EQ(verdict.runnerUp.blur, b);
    EXPECT_EQ(verdict.agreeing, c.agreeing);
    EXPECT_EQ(verdict.confident, c.confident);
  }
}

// A confident vote stays confident only when the power at the winner's zeros is at the noise
// or deep below the trend.
TEST(BlurEstimateTest, ZerosAboveTheNoiseTakeTheConfidenceAway) {
  const BlurShape a{true, 6, 2}, b{false, 4, 0};
  const BlurVerdict vote = VoteOnBlur({{{a, 0.9}, {b, 0.2}}});
  // Without a confident vote to start from, the cases that expect false would pass whatever
  // ConfirmAtZeros did.
  ASSERT_TRUE(vote.confident);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double aboveNoise, belowTrend;
    // Both limits are inclusive: a reading equal to kZeroFloorDecades or kDeepZeroDecades keeps
    // the confidence, and meeting one of them is enough. Infinite power above the noise with no
    // depth below the trend fails both.
    bool confident;
  } cases[] = {{-0.1, 0.2, true},        {kZeroFloorDecades, 0.0, true},
               {0.3, 0.4, false},        {2.5, 0.1, false},
               {2.5, kDeepZeroDecades, true}, {inf, 0.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aboveNoise << " above the noise, " << c.belowTrend
                                    << " below the trend");
    const BlurVerdict verdict = ConfirmAtZeros(vote, {c.aboveNoise, c.belowTrend});
    EXPECT_EQ(verdict.confident, c.confident);
    EXPECT_EQ(verdict.zeros.aboveNoise, c.aboveNoise);
  }
  // The check only takes confidence away: a vote that scored just 0.2 stays unconfident even with
  // its zeros right at the noise.
  EXPECT_FALSE(ConfirmAtZeros(VoteOnBlur({{{a, 0.2}, {b, 0.1}}}), {0.0, 2.0}).confident);
}

}  // namespace
}  // namespace velmo
