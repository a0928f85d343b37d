#pragma once
// Getting a planned FFT engine for a filter, each failure reported as a FilterError in the
// filter's own words.

#include <memory>
#include <string>

#include "core/fft/engine_pool.h"
#include "core/fft/fft_engine.h"
#include "core/fft/fused_transform.h"

namespace velmo {

// What filterName ("ZvRestore") says when no FFT library binds. On Windows, windowsMessage,
// the filter's own words for the DLLs it tries, and the folders tried: "(looked in
// C:\plugins\ and in the folders Windows searches for DLLs)"; elsewhere the files tried
// (DefaultFftLibraryNames) and the package that brings the library: "ZvRestore: Can not load
// libfftw3f.so.3 or libfftw3f.so; install single-precision FFTW (on Debian: apt-get install
// libfftw3-single3)".
std::string FftLibraryMissing(const char* filterName, const char* windowsMessage);

// A new engine bound to the FFT library (the default file names), or FilterError with
// FftLibraryMissing(filterName, windowsMessage) when no library binds.
std::unique_ptr<FftEngine> BindEngine(const char* filterName, const char* windowsMessage);

// Allocates the bound engine's buffers for a fftWidth x fftHeight transform and plans them.
// Throws FilterError "<filterName>: the FFT library could not allocate the buffers of a WxH
// transform" or "... could not plan a WxH transform".
void PrepareEngine(FftEngine& engine, int fftWidth, int fftHeight, const char* filterName);

// A factory of engines bound, allocated and planned as the two functions above do, for the
// pool of a filter whose first engine was made the same way. The texts must outlive it.
EnginePool::Factory EngineFactory(int fftWidth, int fftHeight, const char* filterName,
                                  const char* windowsMessage);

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
