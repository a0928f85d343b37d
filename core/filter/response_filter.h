#pragma once
// The channel filter both script functions build: it multiplies the half spectrum of each
// channel, the picture in the top-left corner of a larger transform area and zeros elsewhere,
// by one fixed, real, non-negative response.

#include <cstddef>
#include <memory>
#include <vector>

#include "core/cpu_level.h"
#include "core/fft/engine_pool.h"
#include "core/fft/fused_transform.h"
#include "core/fft/lending_pool.h"
#include "core/fft/spectrum_product.h"
#include "core/filter/channel_filter.h"

namespace velmo {

class ResponseFilter final : public ChannelFilter {
 public:
  // Filters width x height channels with response, one float per bin of the half spectrum of
  // the engine's transform (spectrumWidth * fftHeight, in the spectrum's order), which must
  // already include the factor 1 / (fftWidth * fftHeight) of the unnormalised transform pair.
  // engine is planned for that transform and at least as large as the picture. When its
  // library has the fused path's entry points, every call runs the fused transform
  // (core/fft/fused_transform.h), planned here, in a workspace of its own; otherwise it runs
  // the engine's out-of-place pair, further engines coming from makeEngine when calls overlap.
  // Throws FilterError "<filterName>: the FFT library could not allocate the buffers of a WxH
  // transform" or "... could not plan a WxH transform" when the fused path cannot be set up.
  // Every call runs the per-sample kernels of level.
  ResponseFilter(int width, int height, std::vector<float> response,
                 std::unique_ptr<FftEngine> engine, EnginePool::Factory makeEngine,
                 const char* filterName, CpuLevel level = ActiveCpuLevel());

  // Loads the channel, transforms it, multiplies by the response, transforms back and stores
  // the result in the channel's sample format: integers rounded (8-bit: truncated) and clamped
  // to their range, floats as they come. Each call borrows its own workspace or engine. A
  // sample format CheckSampleFormat refuses throws FilterError.
  void Filter(const ChannelRef& source, const MutableChannelRef& destination,
              SampleFormat format) const override;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  int spectrumWidth() const { return fftWidth_ / 2 + 1; }
  // The response given at construction.
  const std::vector<float>& response() const { return response_; }
  // Whether calls run the fused transform rather than the out-of-place pair.
  bool fused() const { return fused_ != nullptr; }
  // The workspaces (fused) or engines made so far: 1, plus one for each call that found every
  // one busy.
  std::size_t engines() const { return fused_ ? workspaces_->size() : pool_->size(); }

 private:
  int fftWidth_;
  int fftHeight_;
  std::vector<float> response_;
  CpuLevel level_;
  SpectrumProduct product_;
  // On the fused path, the first engine, its plans and buffers given back, kept for its library
  // binding; declared before what is made with that binding, so that it is destroyed after it.
  // The plain path keeps the first engine in its pool.
  std::unique_ptr<FftEngine> binding_;
  // The fused path: its plans, the response in the order it reads it, and its workspaces.
  std::unique_ptr<FusedTransform> fused_;
  std::vector<float> arranged_;
  // Internally synchronised; each lends each call its own workspace or engine. One of the two
  // is made, for the path the filter runs.
  mutable std::unique_ptr<LendingPool<FusedWorkspace>> workspaces_;
  mutable std::unique_ptr<EnginePool> pool_;
};

}  // namespace velmo
