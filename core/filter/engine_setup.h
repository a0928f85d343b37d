#pragma once
// Getting a planned FFT engine, or the process's shared transforms, for a filter, each failure
// reported as a FilterError in the filter's own words.

#include <memory>
#include <string>

#include "core/fft/engine_pool.h"
#include "core/fft/fft_engine.h"
#include "core/fft/fused_transform.h"
#include "core/fft/transform_shares.h"

namespace velmo {

// What filterName ("ZvRestore") says when no FFT library binds. On Windows, windowsMessage,
// the filter's own words for the DLLs it tries, and the folders tried: "(looked in
// C:\plugins\ and in the folders Windows searches for DLLs)"; elsewhere the files tried
// (DefaultFftLibraryNames) and the package that brings the library: "ZvRestore: Can not load
// libfftw3f.so.3 or libfftw3f.so; install single-precision FFTW (on Debian: apt-get install
// libfftw3-single3)".
std::string FftLibraryMissing(const char* filterName, const char* windowsMessage);

// A new engine bound to the FFT library (the default file names), or FilterError with
// FftLibraryMissing(filterName, windowsMessage) when no library binds. The first engine of the
// process brings in the wisdom (ImportProcessWisdom) before anything is planned.
std::unique_ptr<FftEngine> BindEngine(const char* filterName, const char* windowsMessage);

// Allocates the bound engine's buffers for a fftWidth x fftHeight transform and plans them.
// Throws FilterError "<filterName>: the FFT library could not allocate the buffers of a WxH
// transform" or "... could not plan a WxH transform".
void PrepareEngine(FftEngine& engine, int fftWidth, int fftHeight, const char* filterName);

// The FilterError of a shortage, as PrepareEngine words them.
[[noreturn]] void ThrowShortage(const TransformShortage& shortage, const char* filterName,
                                int fftWidth, int fftHeight);

// The process's shared transforms of the geometry (core/fft/transform_shares.h), in the
// filter's words: a TransformShortage becomes FilterError "<filterName>: the FFT library could
// not allocate the buffers of a WxH transform" or "... could not plan a WxH transform". A call
// that made them (and so planned) writes the wisdom back (ExportProcessWisdom).
std::shared_ptr<const FusedShare> ShareFusedTransform(int fftWidth, int fftHeight,
                                                      int pictureRows, const char* filterName);
std::shared_ptr<EnginePool> SharePlainTransform(int fftWidth, int fftHeight,
                                                std::unique_ptr<FftEngine> first,
                                                const char* filterName);

// share's design transform (FusedShare::Design) on workspace, borrowed from share, in the
// filter's words as ShareFusedTransform; a call that planned it writes the wisdom back.
const DesignTransform& ShareDesignTransform(const FusedShare& share, float* workspace,
                                            const char* filterName);

// borrow() (a pool's Acquire), with a TransformShortage it throws turned into the FilterError
// above for a fftWidth x fftHeight transform.
template <class Borrow>
auto BorrowWorkspace(Borrow borrow, int fftWidth, int fftHeight, const char* filterName) {
  try {
    return borrow();
  } catch (const TransformShortage& shortage) {
    ThrowShortage(shortage, filterName, fftWidth, fftHeight);
  }
}

}  // namespace velmo
