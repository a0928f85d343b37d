/*
 * Tests finding a blur's shape from pictures alone, by blurring generated scenes with a known line
 * or disk and comparing the answer. The pictures go one by one into a BlurEstimator, and
 * VoteOnBlur turns its rankings into a verdict with a winner, a runner-up and a confidence flag.
 * The voting is also tested by itself on rankings written by hand.
 */
#include "core/deblur/blur_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    // The scene is 64 samples larger each way than the crop, which leaves samples beyond the
    // crop's edges for the blur to draw on.
    const test::Scene scene = test::MakeScene(kWidth + 64, kHeight + 64, seed);
    frames.push_back(test::BlurredCrop(scene, kWidth, kHeight, blur.line, blur.x, blur.y));
  }
  return frames;
}

BlurVerdict Estimate(const std::vector<std::vector<float>>& frames) {
  BlurEstimator estimator(kWidth, kHeight);
  for (const std::vector<float>& frame : frames) estimator.AddPicture(frame.data(), kWidth);
  return VoteOnBlur(estimator.Rank());
}

TEST(BlurEstimateTest, FindsLinesAndDisksOnASmallBlurredPicture) {
  const BlurShape cases[] = {
      {true, 6, 2},   {true, 4, 0},  {true, 0, 5},  {true, 3, -7},
      {true, 12, -3}, {false, 3, 0}, {false, 6, 0},
  };
  for (const BlurShape& blur : cases) {
    SCOPED_TRACE(DescribeBlur(blur));
    const BlurVerdict verdict = Estimate(BlurredFrames(blur));
    EXPECT_EQ(DescribeBlur(verdict.winner.blur), DescribeBlur(blur));
    EXPECT_TRUE(verdict.confident) << "score " << verdict.winner.score;
    EXPECT_EQ(verdict.pictures, 3);
    EXPECT_EQ(verdict.agreeing, 3);
    EXPECT_GT(verdict.winner.score, verdict.runnerUp.score);
  }
}

TEST(BlurEstimateTest, HasNoConfidentAnswerOnASharpOrFlatPicture) {
  // A line with no extent leaves the scene sharp. The winner is not checked, since one is named
  // even without confidence.
  const BlurVerdict sharp = Estimate(BlurredFrames({true, 0, 0}));
  EXPECT_FALSE(sharp.confident) << DescribeBlur(sharp.winner.blur) << " " << sharp.winner.score;

  const std::vector<float> flat(static_cast<std::size_t>(kWidth) * kHeight, 77.0f);
  const BlurVerdict none = Estimate({flat, flat});
  EXPECT_FALSE(none.confident);
  EXPECT_EQ(none.winner.score, 0.0);
}

TEST(BlurEstimateTest, TilesFitThePictureAndTooSmallOnesAreRefused) {
  // The tile is a power of two that fits the shorter side, and 1080 rows still give 256. A side of
  // 200 gives 128, and below 64 the constructor throws.
  EXPECT_EQ(BlurEstimator(1920, 1080).tileSize(), 256);
  EXPECT_EQ(BlurEstimator(200, 720).tileSize(), 128);
  EXPECT_EQ(BlurEstimator(64, 64).tileSize(), 64);
  EXPECT_THROW(BlurEstimator(63, 480), std::invalid_argument);
  EXPECT_THROW(BlurEstimator(640, 48), std::invalid_argument);
  // A line of extent 32 would not fit a 64-sample tile.
  EXPECT_THROW(BlurEstimator(64, 64, {32, 12}), std::invalid_argument);
}

TEST(BlurEstimateTest, VoteNeedsAMajorityOfPictures) {
  const BlurShape a{true, 6, 2}, b{false, 4, 0};
  auto ranking = [](BlurScore first, BlurScore second) {
    return std::vector<BlurScore>{first, second};
  };
  // Agreement alone is not enough: two votes at 0.25 and 0.28 stay unconfident. In the split case
  // each shape leads once, one of two being no majority, yet a must still win; its scores add up
  // to 1.4 against 0.8.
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

}  // namespace
}  // namespace velmo
