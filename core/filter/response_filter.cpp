#include "core/filter/response_filter.h"

#include <utility>

#include "core/filter/channel_transfer.h"
#include "core/filter/engine_setup.h"
#include "core/filter/filter_error.h"
#include "core/frame/plane_transfer.h"

namespace velmo {

ResponseFilter::ResponseFilter(int width, int height, std::vector<float> response,
                               std::unique_ptr<FftEngine> engine, const char* filterName)
    : ChannelFilter(width, height),
      fftWidth_(engine->fftWidth()),
      fftHeight_(engine->fftHeight()),
      response_(std::move(response)),
      filterName_(filterName) {
  if (!HasFusedEntryPoints(engine->api())) {
    pool_ = SharePlainTransform(fftWidth_, fftHeight_, std::move(engine), filterName);
    return;
  }
  // The design's transform is done with.
  engine.reset();
  fused_ = ShareFusedTransform(fftWidth_, fftHeight_, height, filterName);
  arranged_.resize(fused_->transform().ArrangedFloats());
  fused_->transform().ArrangeResponse(response_.data(), arranged_.data());
}

void ResponseFilter::Filter(const ChannelRef& source, const MutableChannelRef& destination,
                            SampleFormat format) const {
  CheckSampleFormat(format);
  if (fused_) {
    LendingPool<FusedWorkspace>::Lease workspace = BorrowWorkspace(
        [&] { return fused_->Borrow(); }, fftWidth_, fftHeight_, filterName_);
    ChannelRows rows(source, destination, format, width());
    fused_->transform().Filter(workspace->get(), arranged_.data(), rows);
    return;
  }
  EnginePool::Lease engine =
      BorrowWorkspace([&] { return pool_->Acquire(); }, fftWidth_, fftHeight_, filterName_);
  LoadChannel(source, format, width(), height(), engine->realBuffer(), fftWidth_, fftHeight_);
  engine->Forward();
  MultiplySpectrum(engine->spectrumWidth(), engine->spectrum(), response_.data(), fftHeight_);
  engine->Inverse();
  StoreChannel(engine->realBuffer(), fftWidth_, width(), height(), destination, format);
}

}  // namespace velmo
