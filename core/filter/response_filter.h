#pragma once
// The channel filter both script functions build: it multiplies the half spectrum of each
// channel, the picture in the top-left corner of a larger transform area and zeros elsewhere,
// by one fixed, real, non-negative response.

#include <cstddef>
#include <memory>
#include <vector>

#include "core/fft/engine_pool.h"
#include "core/filter/channel_filter.h"

namespace velmo {

class ResponseFilter final : public ChannelFilter {
 public:
  // Filters width x height channels with response, one float per bin of the half spectrum of
  // the engine's transform (spectrumWidth * fftHeight, in the spectrum's order), which must
  // already include the factor 1 / (fftWidth * fftHeight) of the unnormalised transform pair.
  // engine is planned for that transform and at least as large as the picture; further engines
  // come from makeEngine when calls overlap.
  ResponseFilter(int width, int height, std::vector<float> response,
                 std::unique_ptr<FftEngine> engine, EnginePool::Factory makeEngine);

  // Loads the channel into an engine's buffer, transforms it, multiplies by the response,
  // transforms back and stores the result in the channel's sample format: integers rounded
  // (8-bit: truncated) and clamped to their range, floats as they come. Each call borrows its
  // own engine. A sample format CheckSampleFormat refuses throws FilterError.
  void Filter(const ChannelRef& source, const MutableChannelRef& destination,
              SampleFormat format) const override;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  int spectrumWidth() const { return fftWidth_ / 2 + 1; }
  // The response given at construction.
  const std::vector<float>& response() const { return response_; }
  // The engines made so far: 1, plus one for each call that found every engine busy.
  std::size_t engines() const { return pool_.size(); }

 private:
  int fftWidth_;
  int fftHeight_;
  std::vector<float> response_;
  mutable EnginePool pool_;  // internally synchronised; lends each call its own engine
};

}  // namespace velmo
