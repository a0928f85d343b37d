#include "core/filter/restore_filter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "core/design/magnitude_response.h"
#include "core/design/psf.h"
#include "core/design/response_design.h"
#include "core/design/row_column_design.h"
#include "core/fft/transform_size.h"
#include "core/filter/argument_checks.h"
#include "core/filter/engine_setup.h"
#include "core/filter/filter_error.h"

namespace velmo {
namespace {

constexpr const char* kName = "ZvRestore";
constexpr const char* kWindowsBindMessage =
    "ZvRestore: Unable load any of libfftw3f-3.dll or fftw.dll or fftw3.dll ";

// The smallest fr, in hundredths up to the largest accepted 40, whose border is at least 1
// pixel for a smaller side of m; 0 when there is none.
float SmallestFrWithBorder(int m) {
  for (int hundredths = 20000 / m; hundredths <= 4000; ++hundredths) {
    const float fr = hundredths / 100.0f;
    if (static_cast<int>(static_cast<double>(fr) * m / 200) >= 1) return fr;
  }
  return 0.0f;
}

// An empty border leaves no taper (a 0 / 0 at its centre), so such an fr is refused.
void CheckBorder(int border, int width, int height) {
  if (border != 0) return;
  const int m = std::min(width, height);
  const float smallest = SmallestFrWithBorder(m);
  if (smallest == 0.0f)
    ThrowFilterError(
        "ZvRestore: the frame is too small: its smaller side is %d pixels, and a border of "
        "at least 1 pixel needs 8",
        m);
  ThrowFilterError(
      "ZvRestore: fr is too small for this frame size: the border (fr x %d / 200) must be at "
      "least 1 pixel; use fr of at least %.2f",
      m, static_cast<double>(smallest));
}

// The largest line or disk the transform holds is one whose offsets from the centre stay
// inside it: 2 |d| < n along a side of n samples.
void CheckBlurFits(bool line, int x, int y, int width, int height, int fftWidth,
                   int fftHeight) {
  const int maxX = (fftWidth - 1) / 2;
  const int maxY = (fftHeight - 1) / 2;
  if (line) {
    if (x > maxX || std::abs(y) > maxY)
      ThrowFilterError(
          "ZvRestore: the blur does not fit a %dx%d frame; this frame size allows x up to %d "
          "and y from -%d to %d",
          width, height, maxX, maxY, maxY);
  } else if (x > std::min(maxX, maxY)) {
    ThrowFilterError(
        "ZvRestore: the disk does not fit a %dx%d frame; this frame size allows a radius x "
        "up to %d",
        width, height, std::min(maxX, maxY));
  }
}

}  // namespace

int RestoreBorder(float fr, int width, int height) {
  return static_cast<int>(static_cast<double>(fr) * std::min(width, height) / 200);
}

std::unique_ptr<ResponseFilter> MakeRestoreFilter(const RestoreArguments& arguments,
                                                  const ClipGeometry& clip) {
  const int width = clip.width;
  const int height = clip.height;
  CheckHasPicture(kName, width, height);
  CheckRestoreArguments(arguments);
  const bool line = arguments.line;
  const float wn = static_cast<float>(arguments.wn);
  const int x = arguments.x;
  int y = arguments.y;
  const float scale = static_cast<float>(arguments.scale);
  const float fr = static_cast<float>(arguments.fr);
  const int border = RestoreBorder(fr, width, height);
  CheckBorder(border, width, height);
  int fftWidth;
  int fftHeight;
  {
    int factorScratch[64];
    fftWidth = ChooseTransformSize(width + 2 * border, factorScratch);
    fftHeight = ChooseTransformSize(height + 2 * border, factorScratch);
  }
  CheckBlurFits(line, x, y, width, height, fftWidth, fftHeight);
  if (line && clip.bottomUp) y = -y;

  std::unique_ptr<FftEngine> engine = BindEngine(kName, kWindowsBindMessage);
  if (HasFusedEntryPoints(engine->api())) {
    const BlurShape blur{line, x, y, 0.0f};
    return DesignFusedFilter(width, height, fftWidth, fftHeight, kName,
                             [&](const DesignArea& area, float* arranged) {
                               DesignRestoreResponse(area, blur, wn, scale, border, arranged);
                             });
  }

  // Without the fused path, the design runs on the engine's two-dimensional pair.
  PrepareEngine(*engine, fftWidth, fftHeight, kName);
  const int spectrumWidth = engine->spectrumWidth();
  std::vector<float> response(static_cast<std::size_t>(spectrumWidth) * fftHeight);

  // The regularised inverse of the blur's magnitude spectrum, made a centred kernel, tapered
  // by a raised cosine of radius border, and brought back to a magnitude spectrum.
  float* const real = engine->realBuffer();
  float* const spectrum = engine->spectrum();
  BuildPsf(x, real, line, y, fftWidth, fftHeight, 0.0f);
  engine->Forward();
  SpectrumMagnitudes(spectrum, spectrumWidth * fftHeight);
  RegularizedInverse(spectrum, spectrumWidth, fftHeight, wn, scale, response.data());
  CentreResponse(response.data(), spectrum, spectrumWidth, fftHeight);
  engine->Inverse();
  TaperKernel(real, fftWidth, fftWidth, fftHeight, border);
  DesignMagnitudeResponse(*engine, response.data());

  return std::make_unique<ResponseFilter>(
      width, height, std::move(response), std::move(engine), kName);
}

}  // namespace velmo
