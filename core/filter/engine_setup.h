#pragma once
// Getting a planned FFT engine for a filter, each failure reported as a FilterError in the
// filter's own words.

#include <memory>

#include "core/fft/engine_pool.h"
#include "core/fft/fft_engine.h"
#include "core/fft/fused_transform.h"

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

// A workspace of the fused transform path for a fftWidth x fftHeight transform, from api's
// allocator. Throws FilterError "<filterName>: the FFT library could not allocate the buffers
// of a WxH transform" when the library has no memory for it.
std::unique_ptr<FusedWorkspace> AllocateWorkspace(const FftApi& api, int fftWidth,
                                                  int fftHeight, const char* filterName);

// Plans fused for a fftWidth x fftHeight transform of pictures of pictureRows rows on
// workspace. Throws FilterError "<filterName>: the FFT library could not plan a WxH transform".
void PlanFused(FusedTransform& fused, int fftWidth, int fftHeight, int pictureRows,
               FusedWorkspace& workspace, const char* filterName);

}  // namespace velmo
