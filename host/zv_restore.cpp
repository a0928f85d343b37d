/*
 * Designs a regularised inverse of a line or disk blur once and applies it to every frame. The
 * constructor derives the border from fr and the smaller side, sizes the transform, refuses a blur
 * that does not fit, then prepares the engine and has DesignResponse fill the response. Frames
 * share the engine's buffers, so they pass through one at a time under frameLock.
 */
#include "host/zv_restore.h"

#include <algorithm>
#include <cstdlib>

#include "core/design/magnitude_response.h"
#include "core/design/psf.h"
#include "core/design/response_design.h"
#include "host/transform_setup.h"
#include "core/fft/transform_size.h"
#include "host/frame_filter.h"

namespace {

// The smallest fr, in hundredths up to the largest accepted 40, whose border
// (fr * m / 200, truncated) is at least 1 pixel; 0 when there is none.
float SmallestFrWithBorder(int m) {
  // The truncated quotient may fall just short, so the loop steps up until the border test passes.
  // For m = 480 it starts at 41: 0.41 * 480 / 200 is 0.984 and fails, then 0.42 gives 1.008 and is
  // returned. For m = 4 it starts at 5000, past the limit, and the result is 0.
  for (int hundredths = 20000 / m; hundredths <= 4000; ++hundredths) {
    const float fr = hundredths / 100.0f;
    // Must stay the same arithmetic as the constructor's border, or the fr suggested to the user
    // could be refused again.
    if (static_cast<int>(static_cast<double>(fr) * m / 200) >= 1) return fr;
  }
  return 0.0f;
}

}  // namespace

ZvRestore::ZvRestore(PClip _child, bool _line, float _wn, int _x, int _y, float _scale,
                     float _fr, IScriptEnvironment* env)
    : GenericVideoFilter(_child),
      line(_line),
      x(_x),
      y(_y),
      wn(_wn),
      scale(_scale),
      fr(_fr),
      width(vi.width),
      height(vi.height) {
  const int m = std::min(width, height);
  // With fr 5 and a smaller side of 480 the border is 12 pixels.
  border = static_cast<int>(static_cast<double>(fr) * m / 200);
  if (border == 0) {
    const float smallest = SmallestFrWithBorder(m);
    if (smallest == 0.0f)
      env->ThrowError(
          "ZvRestore: the frame is too small: its smaller side is %d pixels, and a border of "
          "at least 1 pixel needs 8",
          m);
    env->ThrowError(
        "ZvRestore: fr is too small for this frame size: the border (fr x %d / 200) must be at "
        "least 1 pixel; use fr of at least %.2f",
        m, smallest);
  }
  {
    int factorScratch[64];
    fftWidth = ChooseTransformSize(width + 2 * border, factorScratch);
    fftHeight = ChooseTransformSize(height + 2 * border, factorScratch);
  }
  spectrumWidth = fftWidth / 2 + 1;
  // Needs the transform size just chosen, and runs before the engine is bound so that an unfit
  // blur fails without any FFT set-up.
  CheckBlurFits(env);

  bytesPerPixel = vi.BytesFromPixels(1);
  if (line && vi.IsRGB()) y = -y;

  if (!engine.Bind())
    env->ThrowError("ZvRestore: Unable load any of libfftw3f-3.dll or fftw.dll or fftw3.dll ");
  PrepareTransform(engine, fftWidth, fftHeight, response, "ZvRestore", env);
  DesignResponse();
}

// The largest line or disk the transform holds is one whose offsets from the centre stay
// inside it: 2 |d| < n along a side of n samples.
void ZvRestore::CheckBlurFits(IScriptEnvironment* env) const {
  // For 720 samples the limit is 719 / 2 = 359: twice 359 stays below 720, while twice 360 would
  // not.
  const int maxX = (fftWidth - 1) / 2;
  const int maxY = (fftHeight - 1) / 2;
  if (line) {
    if (x > maxX || std::abs(y) > maxY)
      env->ThrowError(
          "ZvRestore: the blur does not fit a %dx%d frame; this frame size allows x up to %d "
          "and y from -%d to %d",
          width, height, maxX, maxY, maxY);
  } else if (x > std::min(maxX, maxY)) {
    env->ThrowError(
        "ZvRestore: the disk does not fit a %dx%d frame; this frame size allows a radius x "
        "up to %d",
        width, height, std::min(maxX, maxY));
  }
}

// The steps work in place on the engine's two buffers, so their order is fixed. The response array
// first serves as scratch for the regularised inverse, which returns through the spectrum to the
// real buffer, where TaperKernel shapes it using the border. The last call then overwrites the
// array with the final response.
void ZvRestore::DesignResponse() {
  float* const real = engine.realBuffer();
  float* const spectrum = engine.spectrum();
  BuildPsf(x, real, line, y, fftWidth, fftHeight, 0.0f);
  engine.Forward();
  SpectrumMagnitudes(spectrum, spectrumWidth * fftHeight);
  RegularizedInverse(spectrum, spectrumWidth, fftHeight, wn, scale, response.get());
  CentreResponse(response.get(), spectrum, spectrumWidth, fftHeight);
  engine.Inverse();
  TaperKernel(real, fftWidth, fftWidth, fftHeight, border);
  DesignMagnitudeResponse(engine, response.get());
}

PVideoFrame ZvRestore::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame source = child->GetFrame(n, env);
  std::lock_guard<std::mutex> hold(frameLock);
  return FilterFrame(source, vi, {width, height, bytesPerPixel, &engine, response.get()}, env);
}
