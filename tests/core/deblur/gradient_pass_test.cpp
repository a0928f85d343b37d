// The fused gradient-shrink-divergence pass at every CPU level, in place over the whole estimate
// and row by row, against its literal form, on random estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/deblur/gradient_pass.h"
#include "core/deblur/shrink_table.h"
#include "tests/reference/gradient_pass_reference.h"
#include "tests/support/cpu_levels.h"

namespace velmo {
namespace {

class GradientPassAtLevel : public testing::TestWithParam<CpuLevel> {};

TEST_P(GradientPassAtLevel, FusedPassEqualsReferenceForm) {
  const GradientPass pass(GetParam());
  std::mt19937 rng(7);
  // Widths around the vector length and its multiples, single rows and columns.
  const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {7, 3}, {8, 8}, {9, 4}, {16, 2}, {17, 9},
                          {33, 12}, {64, 5}};
  for (double beta : {8.0, 181.02, 1448.15}) {
    const ShrinkTable table = MakeShrinkTable(beta);
    for (const auto& size : sizes) {
      const int width = size[0];
      const int height = size[1];
      SCOPED_TRACE(testing::Message() << width << "x" << height << " beta " << beta);
      // Values spread so that differences fall below the threshold, in the table and past
      // its end (beyond 2 units above the threshold).
      std::uniform_real_distribution<float> value(-1.5f, 2.5f);
      std::vector<float> x(static_cast<size_t>(width) * height);
      for (float& v : x) v = value(rng);
      if (x.size() > 3) x[1] = x[0] + 0.5f * table.threshold;  // a gradient shrunk to 0
      std::vector<float> expected(x.size());
      ShrinkDivergenceReference(x.data(), expected.data(), width, height, table);
      std::vector<float> rows(ShrinkDivergenceRowFloats(width) + 8, -7.0f);
      // The row form, in runs of rows of several lengths (the last run may be shorter), into
      // rows of a longer stride whose gaps must stay as they are, and x unchanged.
      const std::vector<float> before = x;
      for (int run : {1, 3, height}) {
        SCOPED_TRACE(testing::Message() << "runs of " << run);
        const int stride = width + 3;
        std::vector<float> out(static_cast<size_t>(stride) * height, -9.0f);
        for (int first = 0; first < height; first += run) {
          pass.ShrinkDivergenceRows(x.data(), width, height, first,
                                    std::min(run, height - first), table, rows.data(),
                                    out.data() + first * stride, stride);
        }
        EXPECT_EQ(x, before);
        for (int r = 0; r < height; ++r) {
          for (int c = 0; c < stride; ++c) {
            const float got = out[static_cast<size_t>(r) * stride + c];
            if (c < width) {
              EXPECT_NEAR(got, expected[static_cast<size_t>(r) * width + c], 1e-6f) << r << "," << c;
            } else {
              EXPECT_EQ(got, -9.0f) << r << "," << c;
            }
          }
        }
      }
      pass.ShrinkDivergence(x.data(), width, height, table, rows.data());
      for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], expected[i], 1e-6f) << i;
      // The row workspace is used within its stated size only.
      for (size_t i = rows.size() - 8; i < rows.size(); ++i) EXPECT_EQ(rows[i], -7.0f);
    }
  }
}

VELMO_AT_EVERY_CPU_LEVEL(GradientPassAtLevel);

}  // namespace
}  // namespace velmo
