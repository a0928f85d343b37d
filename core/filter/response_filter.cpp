/*
 * Filters a channel by transforming it, multiplying its spectrum by a fixed response and
 * transforming back, on one of two routes set by the constructor used. The fused route holds a
 * shared transform and a response in that transform's own arrangement; the plain route holds a
 * pool of engines and a response in spectrum order. Whether fused_ is set tells them apart
 * afterwards. Working memory is borrowed for each call, so Filter writes to no member.
 */
#include "core/filter/response_filter.h"

#include <cstddef>
#include <utility>

#include "core/filter/engine_setup.h"
#include "core/filter/filter_error.h"
#include "core/filter/sample_transfer.h"
#include "core/platform/task_team.h"

namespace velmo {

ResponseFilter::ResponseFilter(int width, int height, std::vector<float> response,
                               std::unique_ptr<FftEngine> engine, const char* filterName,
                               CpuLevel level)
    : ChannelFilter(width, height),
      fftWidth_(engine->fftWidth()),
      fftHeight_(engine->fftHeight()),
      response_(std::move(response)),
      filterName_(filterName),
      level_(level),
      product_(SpectrumProductFor(level)) {
  // The engine is moved only here, after the initialisers have read its sizes. fused_ stays null,
  // which marks the plain route.
  pool_ = SharePlainTransform(fftWidth_, fftHeight_, std::move(engine), filterName);
}

// The sizes are read through share, which is empty once moved into fused_. Members are initialised
// in the order the class declares them, so fftWidth_ and fftHeight_ must stay declared before
// fused_.
ResponseFilter::ResponseFilter(int width, int height, std::shared_ptr<const FusedShare> share,
                               std::unique_ptr<float[]> arranged, const char* filterName,
                               CpuLevel level)
    : ChannelFilter(width, height),
      fftWidth_(share->transform().fftWidth()),
      fftHeight_(share->transform().fftHeight()),
      filterName_(filterName),
      level_(level),
      product_(SpectrumProductFor(level)),
      fused_(std::move(share)),
      arranged_(std::move(arranged)) {}

std::unique_ptr<ResponseFilter> DesignFusedFilter(
    int width, int height, int fftWidth, int fftHeight, const char* filterName,
    const std::function<void(const DesignArea& area, float* arranged)>& design) {
  std::shared_ptr<const FusedShare> share =
      ShareFusedTransform(fftWidth, fftHeight, height, filterName);
  // Left uninitialised: the design writes every float, spreading the first touch of the
  // pages over its threads.
  std::unique_ptr<float[]> arranged(new float[share->transform().ArrangedFloats()]);
  {
    // The workspace is needed only for the design: the lease ends with this block, before share is
    // moved into the filter.
    LendingPool<FusedWorkspace>::Lease workspace = BorrowWorkspace(
        [&] { return share->Borrow(); }, fftWidth, fftHeight, filterName);
    const DesignTransform& transform = ShareDesignTransform(*share, workspace->get(), filterName);
    design(DesignArea{transform, workspace->get(), CreationThreads()}, arranged.get());
  }
  return std::make_unique<ResponseFilter>(width, height, std::move(share), std::move(arranged),
                                          filterName);
}

// Returns a copy on both routes. The fused one has to undo the arrangement first, which costs a
// new array and a full pass on each call.
std::vector<float> ResponseFilter::response() const {
  if (!fused_) return response_;
  std::vector<float> response(static_cast<std::size_t>(spectrumWidth()) * fftHeight_);
  fused_->transform().UnarrangeResponse(arranged_.get(), response.data());
  return response;
}

void ResponseFilter::Filter(const ChannelRef& source, const MutableChannelRef& destination,
                            SampleFormat format) const {
  const SampleTransfer transfer(format, level_);
  if (fused_) {
    LendingPool<FusedWorkspace>::Lease workspace = BorrowWorkspace(
        [&] { return fused_->Borrow(); }, fftWidth_, fftHeight_, filterName_);
    ChannelRows rows(source, destination, transfer, width());
    // Loading, both transforms, the product and storing all happen inside this call, with the
    // samples passing through rows.
    fused_->transform().Filter(workspace->get(), arranged_.get(), product_, rows);
    return;
  }
  // Each call holds its own engine until the samples are stored, because the steps below overwrite
  // the engine's buffers; two threads on one engine would mix their pictures.
  EnginePool::Lease engine =
      BorrowWorkspace([&] { return pool_->Acquire(); }, fftWidth_, fftHeight_, filterName_);
  // The steps hand data on through the engine's buffers, so their order is fixed: Load fills the
  // real buffer, Forward produces the spectrum, the product changes it, and Inverse refills the
  // real buffer that Store reads.
  transfer.Load(source, width(), height(), engine->realBuffer(), fftWidth_, fftHeight_);
  engine->Forward();
  // Widened before the multiplication, so that the bin count of a large transform is not computed
  // in int.
  const std::ptrdiff_t bins = static_cast<std::ptrdiff_t>(engine->spectrumWidth()) * fftHeight_;
  product_(bins, 1, engine->spectrum(), bins, response_.data());
  engine->Inverse();
  transfer.Store(engine->realBuffer(), fftWidth_, width(), height(), destination);
}

}  // namespace velmo
