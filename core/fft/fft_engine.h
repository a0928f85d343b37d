#pragma once
// One transform workspace: its own binding of the FFT library, the two transform buffers
// allocated through it, and the forward and inverse plans over them. It is built in separate
// steps (Bind, Allocate, Plan) so that the owner can do its own work between them and report a
// failure of each step in its own words. Whatever has been obtained is released on
// destruction (or by Release, all but the library), the plans first, then the buffers, then
// the library, also when a step failed.
// Engines share nothing but the library's planner, which FftPlannerLock guards.

#include <string>
#include <vector>

#include "core/fft/fft_api.h"

namespace velmo {

class FftEngine {
 public:
  FftEngine() = default;
  ~FftEngine();
  FftEngine(const FftEngine&) = delete;
  FftEngine& operator=(const FftEngine&) = delete;

  // Binds the library, trying fileNames in order (see BindFftApi). Returns false if none
  // binds, or if this engine is already bound.
  bool Bind(const std::vector<std::string>& fileNames = DefaultFftLibraryNames());

  // Sets the transform size to fftWidth columns by fftHeight rows and allocates through the
  // library, in this order, realBuffer (4 * fftWidth * fftHeight bytes) and spectrum
  // (8 * spectrumWidth * fftHeight bytes), spectrumWidth = fftWidth / 2 + 1; their contents
  // are undefined. Returns false, stopping at the first block that could not be had, or if the
  // engine is not bound, already allocated, or a size is below 1.
  bool Allocate(int fftWidth, int fftHeight);

  // Makes, measuring, forwardPlan (realBuffer to spectrum) and then inversePlan (spectrum to
  // realBuffer). Planning overwrites both buffers, so write them only afterwards. Returns false,
  // stopping at the first plan that could not be made, or if the buffers are not allocated or
  // the plans already made.
  bool Plan();

  // Destroys the plans and gives back the buffers, leaving the engine bound as after Bind, so
  // that an engine whose transform is no longer needed keeps only the library binding for
  // what else was made with it. Allocate and Plan may follow again.
  void Release();

  // Forward real-to-complex transform of realBuffer into spectrum, unnormalised (exponent
  // sign -1). Requires successful planning.
  void Forward();
  // Inverse complex-to-real transform of spectrum into realBuffer, unnormalised (exponent
  // sign +1), so Forward then Inverse multiplies by fftWidth * fftHeight. It may overwrite
  // spectrum. Requires successful planning.
  void Inverse();

  // fftHeight rows of fftWidth floats, sample (r, c) at r * fftWidth + c; null until allocated.
  float* realBuffer() { return realBuffer_; }
  const float* realBuffer() const { return realBuffer_; }
  // fftHeight rows of spectrumWidth complex bins, two floats each (real part first), bin
  // (r, c) at floats 2 * (r * spectrumWidth + c) and the next; null until allocated.
  float* spectrum() { return spectrum_; }
  const float* spectrum() const { return spectrum_; }
  // The library binding, for what else is made with it (it outlives nothing made with it that
  // this engine does not own: keep the engine alive as long as those).
  const FftApi& api() const { return api_; }
  // The transform size given to Allocate; 0 before.
  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  int spectrumWidth() const { return spectrumWidth_; }

 private:
  // Declared first so that it is destroyed last: the library must outlive what it made.
  FftApi api_;
  float* realBuffer_ = nullptr;
  float* spectrum_ = nullptr;
  fftwf_plan forwardPlan_ = nullptr;
  fftwf_plan inversePlan_ = nullptr;
  int fftWidth_ = 0;
  int fftHeight_ = 0;
  int spectrumWidth_ = 0;
};

}  // namespace velmo
