#include "core/fft/design_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fft/fft_engine.h"
#include "core/fft/fused_transform.h"

namespace velmo {

namespace {

const char kRealLibrary[] = "libfftw3f.so.3";

// A planned engine and design transform of one size, and a workspace of it.
struct Rig {
  FftEngine engine;
  FusedWorkspace workspace;
  DesignTransform design{engine.api()};

  Rig(int fftWidth, int fftHeight) {
    EXPECT_TRUE(engine.Bind({kRealLibrary}));
    EXPECT_TRUE(engine.Allocate(fftWidth, fftHeight));
    EXPECT_TRUE(engine.Plan());
    EXPECT_TRUE(HasFusedEntryPoints(engine.api()));
    workspace = FusedWorkspace(engine.api(), FusedTransform::WorkspaceFloats(fftWidth, fftHeight));
    EXPECT_TRUE(design.Plan(fftWidth, fftHeight, workspace.get()));
  }

  float* Row(int r) const {
    return workspace.get() + 2 * static_cast<ptrdiff_t>(design.binStride()) * r;
  }
  std::size_t floats() const {
    return FusedTransform::WorkspaceFloats(design.fftWidth(), design.fftHeight());
  }

  // Random samples in rows first .. last - 1, zeros in the others and in every row's padding.
  void FillRows(int first, int last, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::fill_n(workspace.get(), floats(), 0.0f);
    for (int r = first; r < last; ++r) {
      std::generate_n(Row(r), design.fftWidth(), [&] { return value(generator); });
    }
  }
  void ForwardRows(int firstGroup, int lastGroup) {
    for (int g = firstGroup; g < lastGroup; ++g) design.ForwardRows(workspace.get(), g);
  }
  void ForwardColumns() {
    for (int b = 0; b < design.columnBlocks(); ++b) design.ForwardColumns(workspace.get(), b);
  }
  void InverseColumns() {
    for (int b = 0; b < design.columnBlocks(); ++b) design.InverseColumns(workspace.get(), b);
  }
  void InverseRows(int firstGroup, int lastGroup) {
    for (int g = firstGroup; g < lastGroup; ++g) design.InverseRows(workspace.get(), g);
  }
  // Sets every float of the rows outside groups firstGroup .. lastGroup - 1 to value.
  void FillOtherGroups(int firstGroup, int lastGroup, float value) {
    for (int r = 0; r < design.fftHeight(); ++r) {
      if (r < firstGroup * design.rowGroup() || r >= lastGroup * design.rowGroup())
        std::fill_n(Row(r), 2 * design.binStride(), value);
    }
  }
  std::vector<float> Contents() const {
    return std::vector<float>(workspace.get(), workspace.get() + floats());
  }
};

// The largest difference between the first count floats of each row of rig's workspace and
// those of want, whose rows are pitch floats apart; infinite for a NaN in the workspace.
double WorstDifference(const Rig& rig, int count, const float* want, ptrdiff_t pitch) {
  double worst = 0.0;
  for (int r = 0; r < rig.design.fftHeight(); ++r) {
    for (int i = 0; i < count; ++i) {
      const double got = rig.Row(r)[i];
      worst = std::max(worst, std::isnan(got) ? std::numeric_limits<double>::infinity()
                                              : std::abs(got - want[r * pitch + i]));
    }
  }
  return worst;
}

// The design transform's pair agrees with the engine's two-dimensional one on random samples,
// over sizes odd and even, spectra narrower and wider than a column block, heights that divide
// into groups of 16 and of fewer rows, and a size the filters choose.
TEST(DesignTransform, AgreesWithTheTwoDimensionalPair) {
  struct Case {
    int fftWidth;
    int fftHeight;
  } cases[] = {{1, 1}, {5, 4}, {6, 4}, {15, 9}, {16, 24}, {45, 64}, {135, 81}, {768, 288},
               {450, 162}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fftWidth) + "x" + std::to_string(c.fftHeight));
    Rig rig(c.fftWidth, c.fftHeight);
    const int spectrumWidth = c.fftWidth / 2 + 1;
    rig.FillRows(0, c.fftHeight, 3);
    for (int r = 0; r < c.fftHeight; ++r) {
      std::copy_n(rig.Row(r), c.fftWidth, rig.engine.realBuffer() + ptrdiff_t{r} * c.fftWidth);
    }
    rig.engine.Forward();
    rig.ForwardRows(0, rig.design.rowGroups());
    rig.ForwardColumns();
    // Bins of random samples grow as the root of their count, the transform pair's output as
    // the count; the rounding with them.
    const double samples = double(c.fftWidth) * c.fftHeight;
    EXPECT_LE(WorstDifference(rig, 2 * spectrumWidth, rig.engine.spectrum(), 2 * spectrumWidth),
              1e-5 * std::sqrt(samples))
        << "forward";

    // Back from the engine's spectrum (a real picture's, as the design's spectra are).
    for (int r = 0; r < c.fftHeight; ++r) {
      std::copy_n(rig.engine.spectrum() + 2 * ptrdiff_t{r} * spectrumWidth, 2 * spectrumWidth,
                  rig.Row(r));
    }
    rig.engine.Inverse();
    rig.InverseColumns();
    rig.InverseRows(0, rig.design.rowGroups());
    EXPECT_LE(WorstDifference(rig, c.fftWidth, rig.engine.realBuffer(), c.fftWidth),
              1e-5 * samples)
        << "inverse";
  }
}

// Leaving out the row groups that hold only zeros, and clearing their bins instead, gives the
// same spectrum; turning back only some groups gives those groups' rows as turning back all
// does, byte for byte.
TEST(DesignTransform, SkippedRowGroupsChangeNothing) {
  struct Case {
    int fftWidth;
    int fftHeight;
    int firstRow;  // the non-zero rows
    int lastRow;
  } cases[] = {{60, 40, 12, 27}, {45, 64, 20, 21}, {135, 81, 0, 9}, {16, 24, 23, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fftWidth) + "x" + std::to_string(c.fftHeight));
    Rig rig(c.fftWidth, c.fftHeight);
    const int group = rig.design.rowGroup();
    const int firstGroup = c.firstRow / group;
    const int lastGroup = (c.lastRow + group - 1) / group;
    ASSERT_TRUE(firstGroup > 0 || lastGroup < rig.design.rowGroups()) << "nothing is left out";

    rig.FillRows(c.firstRow, c.lastRow, 5);
    rig.ForwardRows(0, rig.design.rowGroups());
    rig.ForwardColumns();
    const std::vector<float> whole = rig.Contents();

    rig.FillRows(c.firstRow, c.lastRow, 5);
    // What the skipped rows held must not matter.
    rig.FillOtherGroups(firstGroup, lastGroup, std::numeric_limits<float>::quiet_NaN());
    rig.ForwardRows(firstGroup, lastGroup);
    rig.FillOtherGroups(firstGroup, lastGroup, 0.0f);
    rig.ForwardColumns();
    // Equal as numbers: a zero's sign may differ, which no magnitude sees.
    EXPECT_TRUE(whole == rig.Contents()) << "forward";

    rig.InverseColumns();
    const std::vector<float> spectrum = rig.Contents();
    rig.InverseRows(0, rig.design.rowGroups());
    const std::vector<float> allBack = rig.Contents();
    std::copy(spectrum.begin(), spectrum.end(), rig.workspace.get());
    rig.InverseRows(firstGroup, lastGroup);
    const std::size_t stride = 2 * static_cast<std::size_t>(rig.design.binStride());
    for (int r = firstGroup * group; r < lastGroup * group; ++r) {
      EXPECT_EQ(std::memcmp(rig.Row(r), &allBack[stride * r], sizeof(float) * c.fftWidth), 0)
          << "inverse, row " << r;
    }
  }
}

}  // namespace

}  // namespace velmo
