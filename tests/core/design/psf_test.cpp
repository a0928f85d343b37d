/*
 * Checks the weights BuildPsf draws, against tables of exact floats and against properties that
 * hold over a range of sizes. Draw hands BuildPsf a grid prefilled with garbage, and ExpectDrawing
 * compares the result sample by sample with a sparse map from centre offset to weight, demanding
 * zero where the map has no entry. Lines are checked for split weights, balance and symmetry,
 * disks for their shape, uniform weight and the extra weight of the centre sample.
 */
#include "core/design/psf.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Offset = std::pair<int, int>;  // (dy, dx) from the centre
using Drawing = std::map<Offset, float>;

// A width x height buffer that held garbage before BuildPsf drew into it.
struct Grid {
  int width;
  int height;
  // Row-major without padding: row r starts at r * width.
  std::vector<float> samples;

  Grid(int w, int h) : width(w), height(h), samples(static_cast<std::size_t>(w) * h) {
    // NaN compares unequal to everything and -123.5 is no expected weight, so a sample that
    // BuildPsf skips, or adds onto instead of setting, fails the comparison.
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : -123.5f;
    }
  }
  float at(int dy, int dx) const {
    // For an even size the centre is the sample just past the middle: width 16 puts dx = 0 at
    // column 8, so dx runs from -8 to 7. Offsets are not range-checked.
    return samples[static_cast<std::size_t>(height / 2 + dy) * width + width / 2 + dx];
  }
};

Grid Draw(int x, bool line, int y, int width, int height, float spike = 0.0f) {
  Grid grid(width, height);
  BuildPsf(x, grid.samples.data(), line, y, width, height, spike);
  return grid;
}

// Expects exactly the drawing's values at its offsets and +0.0 everywhere else.
void ExpectDrawing(const Grid& grid, const Drawing& drawing) {
  // The loop walks the grid, not the drawing, so the grid must be large enough to hold the whole
  // drawing for each expected weight to be compared.
  for (int r = 0; r < grid.height; ++r) {
    for (int c = 0; c < grid.width; ++c) {
      const Offset offset(r - grid.height / 2, c - grid.width / 2);
      const float value = grid.samples[static_cast<std::size_t>(r) * grid.width + c];
      const auto drawn = drawing.find(offset);
      const std::string where = "at (" + std::to_string(offset.first) + ", " +
                                std::to_string(offset.second) + ")";
      if (drawn != drawing.end()) {
        EXPECT_EQ(value, drawn->second) << where;
      } else {
        EXPECT_EQ(value, 0.0f) << where;
        // -0.0f equals 0.0f, so the sign needs a check of its own.
        EXPECT_FALSE(std::signbit(value)) << where;
      }
    }
  }
}

// k / 21 as stored: the double quotient rounded to single precision.
const float k1of21 = 0.0476190485f;
const float k2of21 = 0.095238097f;
const float k3of21 = 0.142857149f;

// Each step along the longer axis carries an equal share, split between the two nearest samples
// across it. For x = 1, y = -3 there are seven rows of 3/21 each; row -2 crosses at dx = 2/3, so
// dx = 0 gets 1/21 and dx = 1 gets 2/21.
TEST(BuildPsf, DrawsLinesWithSplitWeights) {
  struct Case {
    int x;
    int y;
    Drawing drawing;
  };
  const float seventh = k3of21;
  const Case cases[] = {
      {2, 1, {{{-1, -2}, 0.2f}, {{0, -1}, 0.1f}, {{-1, -1}, 0.1f}, {{0, 0}, 0.2f},
              {{0, 1}, 0.1f}, {{1, 1}, 0.1f}, {{1, 2}, 0.2f}}},
      {1, -3, {{{-3, 1}, k3of21}, {{-2, 0}, k1of21}, {{-2, 1}, k2of21}, {{-1, 0}, k2of21},
               {{-1, 1}, k1of21}, {{0, 0}, k3of21}, {{1, 0}, k2of21}, {{1, -1}, k1of21},
               {{2, 0}, k1of21}, {{2, -1}, k2of21}, {{3, -1}, k3of21}}},
      {0, 3, {{{-3, 0}, seventh}, {{-2, 0}, seventh}, {{-1, 0}, seventh}, {{0, 0}, seventh},
              {{1, 0}, seventh}, {{2, 0}, seventh}, {{3, 0}, seventh}}},
      {3, 0, {{{0, -3}, seventh}, {{0, -2}, seventh}, {{0, -1}, seventh}, {{0, 0}, seventh},
              {{0, 1}, seventh}, {{0, 2}, seventh}, {{0, 3}, seventh}}},
      {2, 2, {{{-2, -2}, 0.2f}, {{-1, -1}, 0.2f}, {{0, 0}, 0.2f}, {{1, 1}, 0.2f},
              {{2, 2}, 0.2f}}},
      {2, -2, {{{-2, 2}, 0.2f}, {{-1, 1}, 0.2f}, {{0, 0}, 0.2f}, {{1, -1}, 0.2f},
               {{2, -2}, 0.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y));
    // Both an ample grid and the smallest one the line fits in.
    ExpectDrawing(Draw(c.x, true, c.y, 16, 12), c.drawing);
    // In the tight grid the line's ends lie on the border; x = 1, y = -3 gets 3 columns by 7 rows.
    ExpectDrawing(Draw(c.x, true, c.y, 2 * c.x + 1, 2 * std::abs(c.y) + 1), c.drawing);
  }
}

// Every line sums to 1, stays within its extent, is point-symmetric about the centre, and a
// negative y mirrors it top to bottom.
TEST(BuildPsf, LinesAreBalancedSymmetricAndMirrored) {
  const int width = 2 * 9 + 1;
  const int height = 2 * 9 + 1;
  for (int x = 0; x <= 9; ++x) {
    for (int y = -9; y <= 9; ++y) {
      if (x == 0 && y == 0) continue;
      SCOPED_TRACE("x = " + std::to_string(x) + ", y = " + std::to_string(y));
      const Grid grid = Draw(x, true, y, width, height);
      const Grid mirrored = Draw(x, true, -y, width, height);
      double sum = 0.0;
      for (int dy = -9; dy <= 9; ++dy) {
        for (int dx = -9; dx <= 9; ++dx) {
          const float value = grid.at(dy, dx);
          // Summing in double leaves just the single-precision rounding of the weights for the
          // 1e-6 tolerance to absorb.
          sum += value;
          if (std::abs(dx) > x || std::abs(dy) > std::abs(y)) {
            EXPECT_EQ(value, 0.0f);
          }
          // Equality is exact here: opposite samples must be the same float, not merely close.
          EXPECT_EQ(value, grid.at(-dy, -dx));
          EXPECT_EQ(value, mirrored.at(-dy, dx));
        }
      }
      EXPECT_NEAR(sum, 1.0, 1e-6);
    }
  }
}

// The disk of radius x, each sample the given value.
Drawing Disk(int x, float value) {
  Drawing drawing;
  for (int dy = -x; dy <= x; ++dy) {
    for (int dx = -x; dx <= x; ++dx) {
      // Whole-number arithmetic keeps points exactly on the rim: for x = 5, (3, 4) gives 25 <= 25
      // and is in.
      if (dx * dx + dy * dy <= x * x) drawing[{dy, dx}] = value;
    }
  }
  return drawing;
}

TEST(BuildPsf, DrawsUniformDisks) {
  struct Case {
    int x;
    int count;
  };
  const Case cases[] = {{0, 1},   {1, 5},    {2, 13},   {3, 29},   {4, 49},
                        {5, 81},  {6, 113},  {8, 197},  {10, 317}, {12, 441}};
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    const Drawing disk = Disk(c.x, static_cast<float>(1.0 / c.count));
    // Guards the expected drawing itself, since the weight comes from the listed count and the
    // shape from Disk.
    EXPECT_EQ(disk.size(), static_cast<std::size_t>(c.count));
    // y and spike play no part without the spike threshold being passed.
    ExpectDrawing(Draw(c.x, false, 7, 2 * c.x + 1, 2 * c.x + 1), disk);
    ExpectDrawing(Draw(c.x, false, -3, 2 * c.x + 6, 2 * c.x + 3, 0.001f / 2), disk);
  }
}

TEST(BuildPsf, WeightsTheDiskCentreWithTheSpike) {
  // The spike scales the centre by 1 + spike and the rest is not rescaled: 0.2 * 1.5 = 0.3, where
  // plain addition would give 0.7. A radius of 0 could not tell the two apart, its weight being 1.
  Drawing disk = Disk(1, 0.2f);
  disk[{0, 0}] = 0.3f;
  ExpectDrawing(Draw(1, false, 0, 8, 6, 0.5f), disk);

  // The float nearest 0.001 lies above the double 0.001, so it applies; 0.0009 does not.
  ExpectDrawing(Draw(0, false, 0, 4, 4, 0.001f), {{{0, 0}, 1.00100005f}});
  ExpectDrawing(Draw(0, false, 0, 4, 4, 0.0009f), {{{0, 0}, 1.0f}});
  ExpectDrawing(Draw(0, false, 0, 4, 4, 2.0f), {{{0, 0}, 3.0f}});
}

TEST(BuildPsf, IgnoresTheSpikeForLines) {
  EXPECT_EQ(Draw(2, true, 1, 8, 6, 0.5f).samples, Draw(2, true, 1, 8, 6, 0.0f).samples);
}

TEST(BuildPsf, CentresOnTheMiddleSampleOfOddSizes) {
  const Grid grid = Draw(0, false, 0, 7, 5);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) {
      // Indexes the samples directly, so the centre convention that Grid::at and ExpectDrawing
      // rely on is pinned independently of them: 5 / 2 = 2 and 7 / 2 = 3.
      EXPECT_EQ(grid.samples[r * 7 + c], r == 2 && c == 3 ? 1.0f : 0.0f) << r << ", " << c;
    }
  }
}

}  // namespace

}  // namespace velmo
