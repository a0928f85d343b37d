/*
 * Builds a blur filter in one pass: checks, library binding, choice of transform size, then the
 * design by one of two routes. With fused entry points, a callback draws the response into the
 * array DesignFusedFilter provides. Otherwise the bound engine is planned here, takes the
 * point-spread function in its real buffer, and goes to the filter together with the response.
 */
#include "core/filter/blur_filter.h"

#include <cstddef>
#include <cstdlib>
#include <utility>

#include "core/design/magnitude_response.h"
#include "core/design/psf.h"
#include "core/design/row_column_design.h"
#include "core/fft/transform_size.h"
#include "core/filter/argument_checks.h"
#include "core/filter/engine_setup.h"

namespace velmo {
namespace {

constexpr const char* kName = "ZvBlur";
constexpr const char* kWindowsBindMessage =
    "ZvBlur: Can not load any of libfftw3f-3.dll or fftw.dll or fftw3.dll ";

}  // namespace

std::unique_ptr<ResponseFilter> MakeBlurFilter(const BlurArguments& arguments,
                                               const ClipGeometry& clip) {
  const int width = clip.width;
  const int height = clip.height;
  CheckHasPicture(kName, width, height);
  CheckBlurArguments(arguments, width, height);
  const bool line = arguments.line;
  const int x = arguments.x;
  int y = arguments.y;
  const float spike = static_cast<float>(arguments.spike);
  // Bound before anything else is computed, so a missing library is reported next.
  std::unique_ptr<FftEngine> engine = BindEngine(kName, kWindowsBindMessage);

  // The picture is enlarged once by the blur's extent, from the y given.
  int padding = x;
  // A line's extent is the larger of x and |y|: x 5 with y -9 pads by 9. A disk pads by x alone,
  // whatever y holds.
  if (line && std::abs(y) >= x) padding = std::abs(y);
  int fftWidth;
  int fftHeight;
  {
    // Only the returned sizes are used; the factors left in the scratch are not read here.
    int factorScratch[64];
    fftWidth = ChooseTransformSize(width + padding, factorScratch);
    fftHeight = ChooseTransformSize(height + padding, factorScratch);
  }
  // Only the drawn direction changes: the padding came from |y|, so it holds for either sign.
  if (line && clip.bottomUp) y = -y;

  if (HasFusedEntryPoints(engine->api())) {
    // The callback captures blur by reference, which holds because DesignFusedFilter runs the
    // design before it returns and does not keep it.
    const BlurShape blur{line, x, y, spike};
    return DesignFusedFilter(width, height, fftWidth, fftHeight, kName,
                             [&](const DesignArea& area, float* arranged) {
                               DesignBlurResponse(area, blur, arranged);
                             });
  }

  // Without the fused path, the design runs on the engine's two-dimensional pair.
  PrepareEngine(*engine, fftWidth, fftHeight, kName);
  std::vector<float> response(static_cast<std::size_t>(engine->spectrumWidth()) * fftHeight);
  BuildPsf(x, engine->realBuffer(), line, y, fftWidth, fftHeight, spike);
  DesignMagnitudeResponse(*engine, response.data());

  return std::make_unique<ResponseFilter>(
      width, height, std::move(response), std::move(engine), kName);
}

}  // namespace velmo
