#pragma once
// The frame path both filters share: one source frame in, one filtered frame out.

#include <avisynth.h>

#include "core/fft/fft_engine.h"

// What the frame path applies: the picture's size and pixel size (bytes of a pixel of the
// first plane), and the filter's planned engine with its fixed response, one float per bin of
// the engine's half spectrum.
struct FramePath {
  int width;
  int height;
  int bytesPerPixel;
  FftEngine* engine;
  const float* response;
};

// Returns a new frame of vi made by env: YUV filters its luma (YUY2 keeps its chroma bytes);
// RGB filters the three colour channels separately; RGB32 keeps the source's alpha and planar
// YUV other than Y8 its chroma planes. Uses the engine's buffers, so calls for one engine must
// not overlap.
PVideoFrame FilterFrame(const PVideoFrame& source, const VideoInfo& vi, const FramePath& path,
                        IScriptEnvironment* env);
