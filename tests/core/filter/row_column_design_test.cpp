// The responses designed on the row-column design transform: what the two-dimensional pair
// gives, and the same bytes on any number of threads.
#include "core/design/row_column_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/design/magnitude_response.h"
#include "core/design/psf.h"
#include "core/design/response_design.h"
#include "core/fft/fft_engine.h"
#include "core/fft/transform_shares.h"

namespace velmo {
namespace {

struct Design {
  const char* name;
  bool restore;  // otherwise the blur's response
  BlurShape blur;
  int fftWidth;
  int fftHeight;
  int border;  // restore's taper
};

// Sizes odd and even, heights in groups of 16 rows and of fewer, lines across few rows and
// many, a disk with its spike.
const Design kDesigns[] = {
    {"restore line 2,2", true, {true, 2, 2, 0.0f}, 768, 288, 12},
    {"restore line 3,-40", true, {true, 3, -40, 0.0f}, 450, 162, 7},
    {"restore disk 5", true, {false, 5, 0, 0.0f}, 135, 81, 5},
    {"blur line 6,2", false, {true, 6, 2, 0.0f}, 729, 405, 0},
    {"blur disk 4 spike", false, {false, 4, 0, 0.5f}, 160, 96, 0},
};

constexpr float kWn = 0.05f;
constexpr float kScale = 1.3f;

// The design's steps on whole spectra with FftEngine's two-dimensional pair.
std::vector<float> PlainResponse(const Design& d) {
  FftEngine engine;
  EXPECT_TRUE(engine.Bind());
  EXPECT_TRUE(engine.Allocate(d.fftWidth, d.fftHeight));
  EXPECT_TRUE(engine.Plan());
  const int spectrumWidth = engine.spectrumWidth();
  std::vector<float> response(static_cast<size_t>(spectrumWidth) * d.fftHeight);
  BuildPsf(d.blur.x, engine.realBuffer(), d.blur.line, d.blur.y, d.fftWidth, d.fftHeight,
           d.blur.spike);
  if (d.restore) {
    engine.Forward();
    SpectrumMagnitudes(engine.spectrum(), spectrumWidth * d.fftHeight);
    RegularizedInverse(engine.spectrum(), spectrumWidth, d.fftHeight, kWn, kScale,
                       response.data());
    CentreResponse(response.data(), engine.spectrum(), spectrumWidth, d.fftHeight);
    engine.Inverse();
    TaperKernel(engine.realBuffer(), d.fftWidth, d.fftWidth, d.fftHeight, d.border);
  }
  DesignMagnitudeResponse(engine, response.data());
  return response;
}

// The design on the process's design transform of the size at threads threads, in the order
// the fused transform reads it. The workspace starts full of NaN: the design must not read
// what it has not written.
std::vector<float> ArrangedResponse(const FusedShare& share, const Design& d, int threads) {
  std::vector<float> arranged(share.transform().ArrangedFloats(), -1.0f);
  LendingPool<FusedWorkspace>::Lease workspace = share.Borrow();
  bool made = false;
  const DesignTransform& transform = share.Design(workspace->get(), &made);
  std::fill_n(workspace->get(), FusedTransform::WorkspaceFloats(d.fftWidth, d.fftHeight),
              std::nanf(""));
  const DesignArea area{transform, workspace->get(), threads};
  if (d.restore) {
    DesignRestoreResponse(area, d.blur, kWn, kScale, d.border, arranged.data());
  } else {
    DesignBlurResponse(area, d.blur, arranged.data());
  }
  return arranged;
}

TEST(RowColumnDesign, AgreesWithTheTwoDimensionalDesign) {
  for (const Design& d : kDesigns) {
    SCOPED_TRACE(std::string(d.name) + " in " + std::to_string(d.fftWidth) + "x" +
                 std::to_string(d.fftHeight));
    const std::shared_ptr<const FusedShare> share =
        ShareFused(d.fftWidth, d.fftHeight, d.fftHeight);
    const std::vector<float> arranged = ArrangedResponse(*share, d, 4);
    const std::vector<float> plain = PlainResponse(d);
    std::vector<float> response(plain.size());
    share->transform().UnarrangeResponse(arranged.data(), response.data());
    const float largest = *std::max_element(plain.begin(), plain.end());
    double worst = 0.0;
    for (size_t k = 0; k < plain.size(); ++k) {
      ASSERT_TRUE(std::isfinite(response[k]) && response[k] >= 0.0f) << "bin " << k;
      worst = std::max(worst, std::abs(double(response[k]) - plain[k]));
    }
    EXPECT_LE(worst, 1e-5 * largest);
    // The padding of the arranged order holds zeros, as ArrangeResponse writes.
    std::vector<float> rearranged(arranged.size());
    share->transform().ArrangeResponse(response.data(), rearranged.data());
    EXPECT_TRUE(rearranged == arranged);
  }
}

// Each row group and column block is always transformed by the same plan, so how the work is
// spread over threads does not change a bit of the response.
TEST(RowColumnDesign, SameBytesOnAnyThreadCount) {
  for (const Design& d : kDesigns) {
    SCOPED_TRACE(d.name);
    const std::shared_ptr<const FusedShare> share =
        ShareFused(d.fftWidth, d.fftHeight, d.fftHeight);
    const std::vector<float> one = ArrangedResponse(*share, d, 1);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const std::vector<float> many = ArrangedResponse(*share, d, threads);
      EXPECT_EQ(std::memcmp(one.data(), many.data(), sizeof(float) * one.size()), 0);
    }
  }
}

}  // namespace
}  // namespace velmo
