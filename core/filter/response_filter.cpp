#include "core/filter/response_filter.h"

#include <utility>

#include "core/filter/filter_error.h"
#include "core/filter/channel_transfer.h"
#include "core/frame/plane_transfer.h"

namespace velmo {

ResponseFilter::ResponseFilter(int width, int height, std::vector<float> response,
                               std::unique_ptr<FftEngine> engine, EnginePool::Factory makeEngine)
    : ChannelFilter(width, height),
      fftWidth_(engine->fftWidth()),
      fftHeight_(engine->fftHeight()),
      response_(std::move(response)),
      pool_(std::move(engine), std::move(makeEngine)) {}

void ResponseFilter::Filter(const ChannelRef& source, const MutableChannelRef& destination,
                            SampleFormat format) const {
  CheckSampleFormat(format);
  EnginePool::Lease engine = pool_.Acquire();
  LoadChannel(source, format, width(), height(), engine->realBuffer(), fftWidth_, fftHeight_);
  engine->Forward();
  MultiplySpectrum(engine->spectrumWidth(), engine->spectrum(), response_.data(), fftHeight_);
  engine->Inverse();
  StoreChannel(engine->realBuffer(), fftWidth_, width(), height(), destination, format);
}

}  // namespace velmo
