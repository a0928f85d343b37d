#pragma once
// Construction steps both filters share once their engine is bound.

#include <avisynth.h>

#include <memory>

#include "core/fft/fft_engine.h"

// Allocates the engine's buffers for a fftWidth x fftHeight transform, then response (one
// float per bin of the half spectrum, uninitialised), then makes the engine's plans. A null
// block or plan from the library fails the call through env->ThrowError with a message that
// begins with filterName.
void PrepareTransform(FftEngine& engine, int fftWidth, int fftHeight,
                      std::unique_ptr<float[]>& response, const char* filterName,
                      IScriptEnvironment* env);
