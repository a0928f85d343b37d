#include "core/filter/response_filter.h"

#include <cstddef>
#include <utility>

#include "core/filter/engine_setup.h"
#include "core/filter/filter_error.h"
#include "core/filter/sample_transfer.h"

namespace velmo {

ResponseFilter::ResponseFilter(int width, int height, std::vector<float> response,
                               std::unique_ptr<FftEngine> engine, EnginePool::Factory makeEngine,
                               const char* filterName, CpuLevel level)
    : ChannelFilter(width, height),
      fftWidth_(engine->fftWidth()),
      fftHeight_(engine->fftHeight()),
      response_(std::move(response)),
      level_(level),
      product_(SpectrumProductFor(level)) {
  if (!HasFusedEntryPoints(engine->api())) {
    pool_ = std::make_unique<EnginePool>(std::move(engine), std::move(makeEngine));
    return;
  }
  // The design's transform is done with: only its library binding is kept.
  engine->Release();
  binding_ = std::move(engine);
  const FftApi& api = binding_->api();
  const int fftWidth = fftWidth_;
  const int fftHeight = fftHeight_;
  std::unique_ptr<FusedWorkspace> first = AllocateWorkspace(api, fftWidth, fftHeight, filterName);
  fused_ = std::make_unique<FusedTransform>(api);
  PlanFused(*fused_, fftWidth, fftHeight, height, *first, filterName);
  arranged_.resize(fused_->ArrangedFloats());
  fused_->ArrangeResponse(response_.data(), arranged_.data());
  // Further workspaces need no planning: every one runs the plans made on the first.
  workspaces_ = std::make_unique<LendingPool<FusedWorkspace>>(
      std::move(first), [&api, fftWidth, fftHeight, filterName] {
        return AllocateWorkspace(api, fftWidth, fftHeight, filterName);
      });
}

void ResponseFilter::Filter(const ChannelRef& source, const MutableChannelRef& destination,
                            SampleFormat format) const {
  const SampleTransfer transfer(format, level_);
  if (fused_) {
    LendingPool<FusedWorkspace>::Lease workspace = workspaces_->Acquire();
    ChannelRows rows(source, destination, transfer, width());
    fused_->Filter(workspace->get(), arranged_.data(), product_, rows);
    return;
  }
  EnginePool::Lease engine = pool_->Acquire();
  transfer.Load(source, width(), height(), engine->realBuffer(), fftWidth_, fftHeight_);
  engine->Forward();
  const std::ptrdiff_t bins = static_cast<std::ptrdiff_t>(engine->spectrumWidth()) * fftHeight_;
  product_(bins, 1, engine->spectrum(), bins, response_.data());
  engine->Inverse();
  transfer.Store(engine->realBuffer(), fftWidth_, width(), height(), destination);
}

}  // namespace velmo
