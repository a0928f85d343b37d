// The real-valued line, disk and Gaussian of the deblurring filter.
#include "core/design/psf_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/design/psf.h"

namespace velmo {
namespace {

// The sum of the grid's weights, and its weights as floats at each offset of a 2R+1 square.
double Sum(const PsfGrid& g) {
  double sum = 0.0;
  for (double w : g.weights) sum += w;
  return sum;
}

float AtOffset(const PsfGrid& g, int dy, int dx) {
  const int r = dy + g.rows / 2;
  const int c = dx + g.columns / 2;
  if (r < 0 || c < 0 || r >= g.rows || c >= g.columns) return 0.0f;
  return static_cast<float>(g.at(r, c));
}

// Every whole-sized line and disk the filter takes up to 15 gives BuildPsf's floats exactly,
// so that scripts with whole sizes keep their output.
TEST(PsfShape, WholeSizesAreTheIntegerDrawing) {
  const int side = 41;
  std::vector<float> buffer(side * side);
  auto expectSame = [&](bool line, int x, int y) {
    SCOPED_TRACE(testing::Message() << "line " << line << " x " << x << " y " << y);
    BuildPsf(x, buffer.data(), line, y, side, side, 0.0f);
    const PsfGrid grid = DrawPsfShape({line, static_cast<double>(x), static_cast<double>(y), 0.0});
    int mismatches = 0;
    for (int dy = -20; dy <= 20; ++dy) {
      for (int dx = -20; dx <= 20; ++dx) {
        if (buffer[(dy + 20) * side + dx + 20] != AtOffset(grid, dy, dx)) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  };
  for (int x = 0; x <= 15; ++x) {
    for (int y = -15; y <= 15; ++y) {
      if (x != 0 || y != 0) expectSame(true, x, y);
    }
  }
  for (int r = 1; r <= 15; ++r) expectSame(false, r, 0);
}

TEST(PsfShape, FractionalLinesHavePartialEnds) {
  // x = 3.5: nine samples, the two ends half covered: 1, 2, 2, 2, 2, 2, 2, 2, 1 (/ 16), an
  // eight-sample motion.
  const PsfGrid h = DrawPsfShape({true, 3.5, 0.0, 0.0});
  for (int dx = -4; dx <= 4; ++dx) {
    EXPECT_FLOAT_EQ(AtOffset(h, 0, dx), (std::abs(dx) == 4 ? 1.0f : 2.0f) / 16) << dx;
  }
  EXPECT_NEAR(Sum(h), 1.0, 1e-15);
  // Sloped and steep lines sum to 1 and keep point symmetry; the steep one runs down the rows.
  struct Case {
    double x, y;
    int rows, columns;
  } const cases[] = {{3.5, -2.0, 0, 0}, {4.5, 3.0, 0, 0}, {0.5, 4.5, 0, 0}, {1.5, -0.5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const PsfGrid g = DrawPsfShape({true, c.x, c.y, 0.0});
    EXPECT_NEAR(Sum(g), 1.0, 1e-12);
    EXPECT_TRUE(PointSymmetric(g));
  }
  const PsfGrid v = DrawPsfShape({true, 0.0, 4.5, 0.0});
  EXPECT_FLOAT_EQ(AtOffset(v, 5, 0), 0.5f / 10);
  EXPECT_FLOAT_EQ(AtOffset(v, -4, 0), 1.0f / 10);
}

TEST(PsfShape, FractionalDisksRampBetweenWholeRadii) {
  const PsfGrid d = DrawPsfShape({false, 2.5, 0.0, 0.0});
  EXPECT_NEAR(Sum(d), 1.0, 1e-12);
  const int m = d.rows / 2;
  const double centre = d.at(m, m);
  // Within 2 in full; (1, 2) at 2.236 ramps (0.5 / 0.736), (0, 3) at 3 is outside.
  EXPECT_DOUBLE_EQ(d.at(m, m + 2) / centre, 1.0);
  EXPECT_NEAR(d.at(m + 1, m + 2) / centre, 0.5 / (std::sqrt(5.0) + 0.5 - 2.0), 1e-12);
  EXPECT_EQ(d.at(m, m + 3), 0.0);
  // A larger radius weights the rim more.
  const PsfGrid bigger = DrawPsfShape({false, 2.75, 0.0, 0.0});
  EXPECT_GT(bigger.at(m + 1, m + 2) / bigger.at(m, m), d.at(m + 1, m + 2) / centre);
}

TEST(PsfShape, SigmaConvolvesWithAnAreaSampledGaussian) {
  // x = 0 with sigma: the Gaussian alone, separable, over |j| <= ceil(4 sigma).
  const double sigma = 1.5;
  const PsfGrid g = DrawPsfShape({true, 0.0, 0.0, sigma});
  ASSERT_EQ(g.rows, 13);
  ASSERT_EQ(g.columns, 13);
  EXPECT_NEAR(Sum(g), 1.0, 1e-12);
  auto phi = [&](double t) { return 0.5 * std::erf(t / (sigma * std::sqrt(2.0))); };
  const double g0 = phi(0.5) - phi(-0.5);
  const double g1 = phi(1.5) - phi(0.5);
  double total = 0.0;
  for (int j = -6; j <= 6; ++j) total += phi(j + 0.5) - phi(j - 0.5);
  EXPECT_NEAR(g.at(6, 6), g0 * g0 / (total * total), 1e-12);
  EXPECT_NEAR(g.at(6, 7), g0 * g1 / (total * total), 1e-12);
  // A disk with sigma: sums to 1, symmetric, wider by the Gaussian's reach.
  const PsfGrid d = DrawPsfShape({false, 3.0, 0.0, 1.0});
  EXPECT_NEAR(Sum(d), 1.0, 1e-12);
  EXPECT_TRUE(PointSymmetric(d));
  EXPECT_EQ(d.rows, DrawPsfShape({false, 3.0, 0.0, 0.0}).rows + 8);
}

TEST(PsfShape, FlipAndSymmetry) {
  PsfGrid l;
  l.rows = 3;
  l.columns = 3;
  l.weights = {1, 0, 0, 1, 0, 0, 1, 1, 1};
  EXPECT_FALSE(PointSymmetric(l));
  const PsfGrid f = FlipRows(l);
  EXPECT_EQ(f.weights, (std::vector<double>{1, 1, 1, 1, 0, 0, 1, 0, 0}));
  // A line drawn with y negated is the line flipped top to bottom.
  EXPECT_EQ(FlipRows(DrawPsfShape({true, 3.5, 2.0, 0.0})).weights,
            DrawPsfShape({true, 3.5, -2.0, 0.0}).weights);
}

}  // namespace
}  // namespace velmo
