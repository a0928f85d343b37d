#pragma once
// The channel filter both script functions build: it multiplies the half spectrum of each
// channel, the picture in the top-left corner of a larger transform area and zeros elsewhere,
// by one fixed, real, non-negative response.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/cpu_level.h"
#include "core/design/row_column_design.h"
#include "core/fft/engine_pool.h"
#include "core/fft/spectrum_product.h"
#include "core/fft/transform_shares.h"
#include "core/filter/channel_filter.h"

namespace velmo {

class ResponseFilter final : public ChannelFilter {
 public:
  // Filters width x height channels with response on the out-of-place pair: one float per bin
  // of the half spectrum of the engine's transform (spectrumWidth * fftHeight, in the
  // spectrum's order), which must already include the factor 1 / (fftWidth * fftHeight) of the
  // unnormalised transform pair. engine is planned for that transform and at least as large as
  // the picture. Every call runs the pair on an engine of the process's pool of that size,
  // which engine joins when the pool is new. Throws FilterError "<filterName>: the FFT library
  // could not allocate the buffers of a WxH transform" or "... could not plan a WxH transform"
  // when the pool cannot be set up. Every call runs the per-sample kernels of level.
  ResponseFilter(int width, int height, std::vector<float> response,
                 std::unique_ptr<FftEngine> engine, const char* filterName,
                 CpuLevel level = ActiveCpuLevel());
  // The same filter on the fused path: every call runs share's fused transform (the process's
  // of the geometry, core/fft/transform_shares.h; its picture rows height) in a workspace
  // borrowed for the call, with arranged, the response in the order ArrangeResponse writes
  // (ArrangedFloats floats).
  ResponseFilter(int width, int height, std::shared_ptr<const FusedShare> share,
                 std::unique_ptr<float[]> arranged, const char* filterName,
                 CpuLevel level = ActiveCpuLevel());

  // Loads the channel, transforms it, multiplies by the response, transforms back and stores
  // the result in the channel's sample format: integers rounded (8-bit: truncated) and clamped
  // to their range, floats as they come. Each call borrows a workspace or engine of the
  // process's for its length. A sample format CheckSampleFormat refuses throws FilterError, as
  // does a workspace that cannot be had.
  void Filter(const ChannelRef& source, const MutableChannelRef& destination,
              SampleFormat format) const override;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  int spectrumWidth() const { return fftWidth_ / 2 + 1; }
  // The response given at construction (a copy: the fused path keeps it only in the order it
  // reads it).
  std::vector<float> response() const;
  // Whether calls run the fused transform rather than the out-of-place pair.
  bool fused() const { return fused_ != nullptr; }
  // The workspaces (fused) or engines of the geometry made so far in the process, by this
  // filter and every other one sharing them: 1, plus one for each call that found every one
  // busy.
  std::size_t engines() const { return fused_ ? fused_->workspaces() : pool_->size(); }

 private:
  int fftWidth_;
  int fftHeight_;
  std::vector<float> response_;  // out-of-place path; empty on the fused path
  const char* filterName_;  // for the messages of a call's shortage
  CpuLevel level_;
  SpectrumProduct product_;
  // The process's transform of the geometry, on the path the filter runs (the other is null):
  // the fused one's plans and workspaces, and the response in the order it reads it; or the
  // pool of engines of the out-of-place pair. Both lend internally synchronised.
  std::shared_ptr<const FusedShare> fused_;
  std::unique_ptr<float[]> arranged_;
  std::shared_ptr<EnginePool> pool_;
};

// A filter of width x height channels on the fused path of a fftWidth x fftHeight transform:
// the process's shared transform of the geometry (ShareFusedTransform), and the response that
// design(area, arranged) writes in that transform's order, designed on its design transform
// (ShareDesignTransform) in a workspace borrowed from it on CreationThreads() threads.
// Requires the library's fused entry points. Throws FilterError as ShareFusedTransform,
// ShareDesignTransform and BorrowWorkspace word a shortage.
std::unique_ptr<ResponseFilter> DesignFusedFilter(
    int width, int height, int fftWidth, int fftHeight, const char* filterName,
    const std::function<void(const DesignArea& area, float* arranged)>& design);

}  // namespace velmo
