#pragma once
// Getting a planned FFT engine for a filter, each failure reported as a FilterError in the
// filter's own words.

#include <memory>

#include "core/fft/engine_pool.h"
#include "core/fft/fft_engine.h"

namespace velmo {

// A new engine bound to the FFT library (the default file names), or FilterError(bindMessage)
// when no library binds.
std::unique_ptr<FftEngine> BindEngine(const char* bindMessage);

// Allocates the bound engine's buffers for a fftWidth x fftHeight transform and plans them.
// Throws FilterError "<filterName>: the FFT library could not allocate the buffers of a WxH
// transform" or "... could not plan a WxH transform".
void PrepareEngine(FftEngine& engine, int fftWidth, int fftHeight, const char* filterName);

// A factory of engines bound, allocated and planned as the two functions above do, for the
// pool of a filter whose first engine was made the same way. The texts must outlive it.
EnginePool::Factory EngineFactory(int fftWidth, int fftHeight, const char* filterName,
                                  const char* bindMessage);

}  // namespace velmo
