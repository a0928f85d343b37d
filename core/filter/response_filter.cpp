#include "core/filter/response_filter.h"

#include <utility>

#include "core/filter/filter_error.h"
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
  if (format.type != SampleType::UInt8)
    ThrowFilterError("the filter takes 8-bit samples only, not %d-bit ones", format.bits);
  EnginePool::Lease engine = pool_.Acquire();
  LoadPlane(source.data, source.step, engine->realBuffer(), static_cast<int>(source.pitch),
            width(), height(), fftWidth_, fftHeight_);
  engine->Forward();
  MultiplySpectrum(engine->spectrumWidth(), engine->spectrum(), response_.data(), fftHeight_);
  engine->Inverse();
  StorePlane(height(), fftWidth_, engine->realBuffer(), width(), destination.data,
             static_cast<int>(destination.pitch), destination.step);
}

}  // namespace velmo
