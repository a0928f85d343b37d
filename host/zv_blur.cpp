/*
 * The costly work happens once, in the constructor: it binds the FFT library, chooses a padded
 * transform size, draws the point-spread function into the engine's real buffer and derives the
 * response from it. Frames then reuse that response and the engine's buffers, one at a time under
 * frameLock.
 */
#include "host/zv_blur.h"

#include <cstdlib>

#include "core/design/magnitude_response.h"
#include "core/design/psf.h"
#include "host/transform_setup.h"
#include "core/fft/transform_size.h"
#include "host/frame_filter.h"

ZvBlur::ZvBlur(PClip _child, bool _line, int _x, int _y, float _spike, IScriptEnvironment* env)
    : GenericVideoFilter(_child), line(_line), x(_x), y(_y), spike(_spike) {
  if (!engine.Bind())
    env->ThrowError("ZvBlur: Can not load any of libfftw3f-3.dll or fftw.dll or fftw3.dll ");
  width = vi.width;
  height = vi.height;

  // The picture is enlarged once by the blur's extent, from the y given.
  int padding = x;
  // A line with x 3 and y -8 pads by 8; a disk pads by x alone.
  if (line && std::abs(y) >= x) padding = std::abs(y);
  {
    int factorScratch[64];
    fftWidth = ChooseTransformSize(width + padding, factorScratch);
    fftHeight = ChooseTransformSize(height + padding, factorScratch);
  }
  spectrumWidth = fftWidth / 2 + 1;

  bytesPerPixel = vi.BytesFromPixels(1);
  if (line && vi.IsRGB()) y = -y;

  PrepareTransform(engine, fftWidth, fftHeight, response, "ZvBlur", env);
  BuildPsf(x, engine.realBuffer(), line, y, fftWidth, fftHeight, spike);
  DesignMagnitudeResponse(engine, response.get());
}

PVideoFrame ZvBlur::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame source = child->GetFrame(n, env);
  // Taken after the child's frame has arrived, so upstream work is not serialised.
  std::lock_guard<std::mutex> hold(frameLock);
  return FilterFrame(source, vi, {width, height, bytesPerPixel, &engine, response.get()}, env);
}
