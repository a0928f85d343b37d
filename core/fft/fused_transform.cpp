#include "core/fft/fused_transform.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "core/frame/plane_transfer.h"

namespace {

// The library's FFTW_MEASURE planner flag and its transform directions.
constexpr unsigned kMeasure = 0;
constexpr int kForward = -1;
constexpr int kBackward = 1;

// Rows per group of the row passes: sixteen rows of a 1920-wide picture's transform (128 KiB)
// are still in the level-2 cache when their transforms follow their load.
constexpr int kRowGroup = 16;
// Bytes per column block: the block's bins, all rows of it, stay in the level-2 cache from the
// forward column transforms through the multiplication to the inverse ones. Blocks are a
// multiple of 8 bins (64 bytes) wide, so that every block starts on a cache line as the rows
// do.
constexpr int kColumnBlockBytes = 256 * 1024;

}  // namespace

FusedWorkspace::FusedWorkspace(const FftApi& api, std::size_t floats)
    : free_(api.fftwf_free),
      floats_(static_cast<float*>(api.fftwf_malloc(sizeof(float) * floats))) {}

FusedWorkspace::~FusedWorkspace() {
  if (floats_ != nullptr) free_(floats_);
}

FusedWorkspace::FusedWorkspace(FusedWorkspace&& other) noexcept
    : free_(other.free_), floats_(std::exchange(other.floats_, nullptr)) {}

FusedWorkspace& FusedWorkspace::operator=(FusedWorkspace&& other) noexcept {
  if (this != &other) {
    if (floats_ != nullptr) free_(floats_);
    free_ = other.free_;
    floats_ = std::exchange(other.floats_, nullptr);
  }
  return *this;
}

FusedTransform::~FusedTransform() {
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  DestroyPlans(forwardRows_);
  DestroyPlans(forwardColumns_);
  DestroyPlans(inverseColumns_);
  DestroyPlans(inverseRows_);
}

void FusedTransform::DestroyPlans(GroupPlans& plans) {
  if (plans.full != nullptr) api_.fftwf_destroy_plan(std::exchange(plans.full, nullptr));
  if (plans.last != nullptr) api_.fftwf_destroy_plan(std::exchange(plans.last, nullptr));
}

template <class Each>
void FusedTransform::ForRowGroups(const GroupPlans& plans, Each each) const {
  const int full = pictureRows_ / rowGroup_ * rowGroup_;
  for (int first = 0; first < full; first += rowGroup_) each(first, rowGroup_, plans.full);
  if (full < pictureRows_) each(full, pictureRows_ - full, plans.last);
}

template <class Each>
void FusedTransform::ForColumnBlocks(const GroupPlans& plans, Each each) const {
  const int full = spectrumWidth_ / columnBlock_ * columnBlock_;
  for (int first = 0; first < full; first += columnBlock_) each(first, columnBlock_, plans.full);
  if (full < spectrumWidth_) each(full, spectrumWidth_ - full, plans.last);
}

bool FusedTransform::Plan(int fftWidth, int fftHeight, int pictureRows, float* workspace) {
  if (planned_ || fftWidth < 1 || fftHeight < 1 || pictureRows < 1 || pictureRows > fftHeight ||
      workspace == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  const FftFusedEntryPoints& f = api_.fused;
  planned_ = true;
  fftWidth_ = fftWidth;
  fftHeight_ = fftHeight;
  pictureRows_ = pictureRows;
  spectrumWidth_ = fftWidth / 2 + 1;
  binStride_ = Stride(fftWidth) / 2;
  rowGroup_ = kRowGroup;
  const int blockBins = kColumnBlockBytes / (2 * static_cast<int>(sizeof(float)) * fftHeight);
  columnBlock_ = blockBins < 8 ? 8 : blockBins / 8 * 8;

  const int stride = Stride(fftWidth);
  fftwf_complex* const bins = reinterpret_cast<fftwf_complex*>(workspace);
  bool made = true;
  // Each plan is made on the group it runs on first and runs on every group of its size: they
  // all start on a 64-byte boundary, as the library requires of arrays given to a plan made on
  // others.
  auto planRows = [&](int first, int count, fftwf_plan) {
    float* const real = workspace + static_cast<std::ptrdiff_t>(first) * stride;
    fftwf_complex* const complex = bins + static_cast<std::ptrdiff_t>(first) * binStride_;
    const bool isFull = count == rowGroup_;
    fftwf_plan& forward = isFull ? forwardRows_.full : forwardRows_.last;
    fftwf_plan& inverse = isFull ? inverseRows_.full : inverseRows_.last;
    if (!made || forward != nullptr) return;
    forward = f.fftwf_plan_many_dft_r2c(1, &fftWidth_, count, real, nullptr, 1, stride, complex,
                                        nullptr, 1, binStride_, kMeasure);
    inverse = forward == nullptr
                  ? nullptr
                  : f.fftwf_plan_many_dft_c2r(1, &fftWidth_, count, complex, nullptr, 1,
                                              binStride_, real, nullptr, 1, stride, kMeasure);
    made = inverse != nullptr;
  };
  ForRowGroups(GroupPlans{}, planRows);
  auto planColumns = [&](int first, int count, fftwf_plan) {
    fftwf_complex* const column = bins + first;
    const bool isFull = count == columnBlock_;
    fftwf_plan& forward = isFull ? forwardColumns_.full : forwardColumns_.last;
    fftwf_plan& inverse = isFull ? inverseColumns_.full : inverseColumns_.last;
    if (!made || forward != nullptr) return;
    forward = f.fftwf_plan_many_dft(1, &fftHeight_, count, column, nullptr, binStride_, 1,
                                    column, nullptr, binStride_, 1, kForward, kMeasure);
    inverse = forward == nullptr
                  ? nullptr
                  : f.fftwf_plan_many_dft(1, &fftHeight_, count, column, nullptr, binStride_, 1,
                                          column, nullptr, binStride_, 1, kBackward, kMeasure);
    made = inverse != nullptr;
  };
  ForColumnBlocks(GroupPlans{}, planColumns);
  return made;
}

void FusedTransform::Filter(float* workspace, const float* response, PictureRows& rows) const {
  const FftFusedEntryPoints& f = api_.fused;
  const int stride = Stride(fftWidth_);
  fftwf_complex* const bins = reinterpret_cast<fftwf_complex*>(workspace);
  ForRowGroups(forwardRows_, [&](int first, int count, fftwf_plan plan) {
    float* const real = workspace + static_cast<std::ptrdiff_t>(first) * stride;
    rows.Load(first, count, real, stride);
    f.fftwf_execute_dft_r2c(plan, real, reinterpret_cast<fftwf_complex*>(real));
  });
  ForColumnBlocks(forwardColumns_, [&](int first, int count, fftwf_plan plan) {
    fftwf_complex* const column = bins + first;
    // The rows below the picture hold what the last inverse left there; their row spectra are
    // zero.
    for (int r = pictureRows_; r < fftHeight_; ++r) {
      std::memset(column + static_cast<std::ptrdiff_t>(r) * binStride_, 0,
                  sizeof(fftwf_complex) * static_cast<std::size_t>(count));
    }
    f.fftwf_execute_dft(plan, column, column);
    MultiplySpectrumRows(count, fftHeight_, workspace + 2 * static_cast<std::ptrdiff_t>(first),
                         binStride_,
                         response + static_cast<std::ptrdiff_t>(first) * fftHeight_);
    const fftwf_plan back = count == columnBlock_ ? inverseColumns_.full : inverseColumns_.last;
    f.fftwf_execute_dft(back, column, column);
  });
  ForRowGroups(inverseRows_, [&](int first, int count, fftwf_plan plan) {
    float* const real = workspace + static_cast<std::ptrdiff_t>(first) * stride;
    f.fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(real), real);
    rows.Store(first, count, real, stride);
  });
}

void FusedTransform::ArrangeResponse(const float* response, float* arranged) const {
  ForColumnBlocks(GroupPlans{}, [&](int first, int count, fftwf_plan) {
    float* block = arranged + static_cast<std::ptrdiff_t>(first) * fftHeight_;
    for (int r = 0; r < fftHeight_; ++r, block += count) {
      std::memcpy(block, response + static_cast<std::ptrdiff_t>(r) * spectrumWidth_ + first,
                  sizeof(float) * static_cast<std::size_t>(count));
    }
  });
}

void FusedTransform::Transforms(float* workspace) const {
  const FftFusedEntryPoints& f = api_.fused;
  const int stride = Stride(fftWidth_);
  fftwf_complex* const bins = reinterpret_cast<fftwf_complex*>(workspace);
  ForRowGroups(forwardRows_, [&](int first, int, fftwf_plan plan) {
    float* const real = workspace + static_cast<std::ptrdiff_t>(first) * stride;
    f.fftwf_execute_dft_r2c(plan, real, reinterpret_cast<fftwf_complex*>(real));
  });
  ForColumnBlocks(forwardColumns_, [&](int first, int count, fftwf_plan plan) {
    f.fftwf_execute_dft(plan, bins + first, bins + first);
    const fftwf_plan back = count == columnBlock_ ? inverseColumns_.full : inverseColumns_.last;
    f.fftwf_execute_dft(back, bins + first, bins + first);
  });
  ForRowGroups(inverseRows_, [&](int first, int, fftwf_plan plan) {
    float* const real = workspace + static_cast<std::ptrdiff_t>(first) * stride;
    f.fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(real), real);
  });
}
