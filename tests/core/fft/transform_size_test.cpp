#include "core/fft/transform_size.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(ChooseTransformSize, RoundsUpInStepsOfFour) {
  struct Case {
    int n;
    int expected;
  };
  const Case cases[] = {
      {1, 1},       {2, 2},       {3, 3},     {4, 4},     {5, 5},     {6, 6},
      {8, 8},       {7, 15},      {97, 125},  {98, 150},  {100, 100}, {244, 256},
      {245, 405},   {250, 250},   {264, 288}, {480, 480}, {488, 500}, {644, 648},
      {720, 720},   {724, 768},   {725, 729}, {744, 768}, {1000, 1000}, {1004, 1024},
      {1030, 1250}, {1924, 1944}, {3379, 6075}, {814, 1250}, {334, 450}, {366, 450},
      {158, 162},
  };
  // One list for the whole table, as a filter reuses its list for width and height.
  std::vector<int> shared(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<int> fresh(64);
    EXPECT_EQ(ChooseTransformSize(c.n, fresh.data()), c.expected);
    EXPECT_EQ(ChooseTransformSize(c.n, shared.data()), c.expected);
  }
}

TEST(ChooseTransformSize, AgreesWithTheSmallestSmoothLengthOfTheSameResidue) {
  auto smooth = [](int m) {
    for (int p : {2, 3, 5}) {
      while (m % p == 0) m /= p;
    }
    return m == 1;
  };
  std::vector<int> scratch(64);
  for (int n = 1; n <= 4200; ++n) {
    int expected = n;
    while (!smooth(expected)) expected += 4;
    ASSERT_EQ(ChooseTransformSize(n, scratch.data()), expected) << "n = " << n;
  }
}

// The pairs the accepted candidate leaves in the list show the order of trial divisors and
// that a divisor is retried before the sequence moves on.
TEST(ChooseTransformSize, FactorsAcceptedCandidateIntoPairs) {
  struct Case {
    int c;
    std::vector<int> pairs;
  };
  const Case cases[] = {
      {1, {1, 1}},
      {8, {4, 2, 2, 1}},
      {480, {4, 120, 4, 30, 2, 15, 3, 5, 5, 1}},
      {768, {4, 192, 4, 48, 4, 12, 4, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    std::vector<int> scratch(64, -1);
    ASSERT_EQ(ChooseTransformSize(c.c, scratch.data()), c.c);
    EXPECT_EQ(std::vector<int>(scratch.begin(), scratch.begin() + c.pairs.size()), c.pairs);
  }
}

// Stale pairs of an earlier call must not be taken for the current candidate's: only the
// first pair with quotient 1 counts.
TEST(ChooseTransformSize, IgnoresStalePairsInTheList) {
  std::vector<int> scratch(64);
  for (std::size_t i = 0; i < scratch.size(); i += 2) {
    scratch[i] = 2;
    scratch[i + 1] = 1;
  }
  EXPECT_EQ(ChooseTransformSize(7, scratch.data()), 15);
  EXPECT_EQ(ChooseTransformSize(724, scratch.data()), 768);
}

TEST(ChooseTransformSize, RefusesLengthsWithoutAnAnswer) {
  std::vector<int> scratch(64, -1);
  EXPECT_EQ(ChooseTransformSize(0, scratch.data()), 0);
  EXPECT_EQ(ChooseTransformSize(-8, scratch.data()), 0);
  EXPECT_EQ(scratch, std::vector<int>(64, -1));
  // 2^31 - 1 has a large prime factor and every later candidate overflows.
  EXPECT_EQ(ChooseTransformSize(INT_MAX, scratch.data()), 0);
  // The largest accepted int of its residue is still found: 2^30.
  EXPECT_EQ(ChooseTransformSize((1 << 30) - 4 * 3, scratch.data()), 1 << 30);
}

}  // namespace

}  // namespace velmo
