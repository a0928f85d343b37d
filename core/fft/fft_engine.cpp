/*
 * Runs a real-to-complex and complex-to-real transform pair over two buffers that the plans are
 * tied to, so Forward and Inverse take no arguments. The calls go Bind, Allocate, Plan, then
 * transforms, and each setup step returns false when the state left by earlier calls does not fit.
 * A setup step that fails midway keeps what it obtained until Release, which the destructor also
 * runs.
 */
#include "core/fft/fft_engine.h"

#include <cstddef>

namespace velmo {

namespace {

// The library's FFTW_MEASURE planner flag.
constexpr unsigned kMeasure = 0;

}  // namespace

FftEngine::~FftEngine() {
  Release();
  // api_ is destroyed after this body, releasing the library last.
}

void FftEngine::Release() {
  // The planner lock is taken only when there is a plan to destroy; either plan may be null after
  // a failed Plan.
  if (forwardPlan_ != nullptr || inversePlan_ != nullptr) {
    std::lock_guard<std::mutex> hold(FftPlannerLock());
    if (forwardPlan_ != nullptr) api_.fftwf_destroy_plan(forwardPlan_);
    if (inversePlan_ != nullptr) api_.fftwf_destroy_plan(inversePlan_);
  }
  if (realBuffer_ != nullptr) api_.fftwf_free(realBuffer_);
  if (spectrum_ != nullptr) api_.fftwf_free(spectrum_);
  // Nulling these makes a second Release harmless and lets Allocate and Plan pass their checks
  // again.
  forwardPlan_ = nullptr;
  inversePlan_ = nullptr;
  realBuffer_ = nullptr;
  spectrum_ = nullptr;
  fftWidth_ = 0;
  fftHeight_ = 0;
  spectrumWidth_ = 0;
}

bool FftEngine::Bind(const std::vector<std::string>& fileNames) {
  if (api_.library) return false;
  return BindFftApi(api_, fileNames);
}

bool FftEngine::Allocate(int fftWidth, int fftHeight) {
  if (!api_.library || realBuffer_ != nullptr || spectrum_ != nullptr) return false;
  if (fftWidth < 1 || fftHeight < 1) return false;
  // A real row's spectrum is conjugate-symmetric, so half of it suffices: width 8 gives 5 bins,
  // width 5 gives 3.
  const std::size_t spectrumWidth = static_cast<std::size_t>(fftWidth) / 2 + 1;
  // Byte counts in size_t: exact for any int sizes on a 64-bit platform.
  const std::size_t rows = static_cast<std::size_t>(fftHeight);
  fftWidth_ = fftWidth;
  fftHeight_ = fftHeight;
  spectrumWidth_ = static_cast<int>(spectrumWidth);

  realBuffer_ = static_cast<float*>(
      api_.fftwf_malloc(sizeof(float) * static_cast<std::size_t>(fftWidth) * rows));
  if (realBuffer_ == nullptr) return false;
  spectrum_ = static_cast<float*>(api_.fftwf_malloc(2 * sizeof(float) * spectrumWidth * rows));
  // On failure realBuffer_ stays held, so another Allocate is refused until Release.
  return spectrum_ != nullptr;
}

bool FftEngine::Plan() {
  // A forward plan left by a failed inverse one also blocks a retry until Release.
  if (realBuffer_ == nullptr || spectrum_ == nullptr || forwardPlan_ != nullptr) return false;
  fftwf_complex* bins = reinterpret_cast<fftwf_complex*>(spectrum_);
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  // Rows are the slowly varying index, so the height is the first dimension.
  forwardPlan_ = api_.fftwf_plan_dft_r2c_2d(fftHeight_, fftWidth_, realBuffer_, bins, kMeasure);
  if (forwardPlan_ == nullptr) return false;
  inversePlan_ = api_.fftwf_plan_dft_c2r_2d(fftHeight_, fftWidth_, bins, realBuffer_, kMeasure);
  return inversePlan_ != nullptr;
}

void FftEngine::Forward() { api_.fftwf_execute(forwardPlan_); }

void FftEngine::Inverse() { api_.fftwf_execute(inversePlan_); }

}  // namespace velmo
