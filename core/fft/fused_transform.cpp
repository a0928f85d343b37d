#include "core/fft/fused_transform.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace velmo {

namespace {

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

void FusedTransform::Layout(int fftWidth, int fftHeight, int* binStride, int* columnBlock) {
  constexpr int kLine = 8;  // complex bins per cache line
  const int lines = (fftWidth / 2 + 1 + kLine - 1) / kLine;
  // Lines per block: as many as fill kColumnBlockBytes, at most, and a divisor of the row's
  // (odd) count of lines; the row may be padded by up to 1/64 of its lines to have a larger one.
  const long long columnBytes = 8LL * kLine * fftHeight;
  const int wanted = static_cast<int>(std::max(1LL, kColumnBlockBytes / columnBytes));
  int bestLines = 0;
  int bestBlock = 0;
  for (int rowLines = lines | 1; rowLines - lines <= std::max(1, lines / 64); rowLines += 2) {
    int block = std::min(wanted, rowLines);
    while (rowLines % block != 0) --block;
    if (block > bestBlock) {
      bestLines = rowLines;
      bestBlock = block;
    }
  }
  *binStride = kLine * bestLines;
  *columnBlock = kLine * bestBlock;
}

int FusedTransform::Stride(int fftWidth, int fftHeight) {
  int binStride;
  int columnBlock;
  Layout(fftWidth, fftHeight, &binStride, &columnBlock);
  return 2 * binStride;
}

int FusedTransform::RowGroup(int pictureRows) { return std::min(kRowGroup, pictureRows); }

FusedTransform::~FusedTransform() { DestroyRowColumnPlans(api_, plans_); }

template <class Each>
void FusedTransform::ForRowGroups(Each each) const {
  for (int fresh = 0; fresh < pictureRows_; fresh += rowGroup_) {
    each(std::min(fresh, pictureRows_ - rowGroup_), fresh);
  }
}

bool FusedTransform::Plan(int fftWidth, int fftHeight, int pictureRows, float* workspace) {
  if (planned_ || fftWidth < 1 || fftHeight < 1 || pictureRows < 1 || pictureRows > fftHeight ||
      workspace == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  planned_ = true;
  fftWidth_ = fftWidth;
  fftHeight_ = fftHeight;
  pictureRows_ = pictureRows;
  spectrumWidth_ = fftWidth / 2 + 1;
  Layout(fftWidth, fftHeight, &binStride_, &columnBlock_);
  rowGroup_ = RowGroup(pictureRows);

  return MakeRowColumnPlans(api_, fftWidth, fftHeight, binStride_, rowGroup_, columnBlock_,
                            workspace, plans_);
}

template <class Step>
void FusedTransform::Run(float* workspace, Step step, PictureRows& rows, bool inverse) const {
  const FftFusedEntryPoints& f = api_.fused;
  const std::ptrdiff_t stride = 2 * binStride_;
  ForRowGroups([&](int first, int) {
    float* const real = workspace + first * stride;
    rows.Load(first, rowGroup_, real, static_cast<int>(stride));
    f.fftwf_execute_dft_r2c(plans_.forwardRows, real, reinterpret_cast<fftwf_complex*>(real));
  });
  fftwf_complex* const bins = reinterpret_cast<fftwf_complex*>(workspace);
  for (int first = 0; first < binStride_; first += columnBlock_) {
    fftwf_complex* const column = bins + first;
    // The rows below the picture hold what the last inverse left there; their row spectra are
    // zero.
    for (int r = pictureRows_; r < fftHeight_; ++r) {
      std::memset(column + static_cast<std::ptrdiff_t>(r) * binStride_, 0,
                  sizeof(fftwf_complex) * static_cast<std::size_t>(columnBlock_));
    }
    f.fftwf_execute_dft(plans_.forwardColumns, column, column);
    step(first, workspace + 2 * static_cast<std::ptrdiff_t>(first));
    if (inverse) f.fftwf_execute_dft(plans_.inverseColumns, column, column);
  }
  if (!inverse) return;
  // A last group that reaches back into the one before it turns rows back that are already
  // stored; only its fresh rows are stored again.
  ForRowGroups([&](int first, int fresh) {
    float* const real = workspace + first * stride;
    f.fftwf_execute_dft_c2r(plans_.inverseRows, reinterpret_cast<fftwf_complex*>(real), real);
    rows.Store(fresh, first + rowGroup_ - fresh, real + (fresh - first) * stride,
               static_cast<int>(stride));
  });
}

void FusedTransform::Filter(float* workspace, const float* arranged,
                            velmo::SpectrumProduct product, PictureRows& rows) const {
  Run(
      workspace,
      [&](int first, float* bins) {
        product(columnBlock_, fftHeight_, bins, binStride_,
                arranged + static_cast<std::ptrdiff_t>(first) * fftHeight_);
      },
      rows, true);
}

void FusedTransform::RunBlocks(float* workspace, SpectrumBlocks& blocks, PictureRows& rows,
                               bool inverse) const {
  Run(
      workspace,
      [&](int first, float* bins) {
        blocks.Apply(first, columnBlock_, fftHeight_, bins, binStride_);
      },
      rows, inverse);
}

void FusedTransform::Filter(float* workspace, SpectrumBlocks& blocks, PictureRows& rows) const {
  RunBlocks(workspace, blocks, rows, true);
}

void FusedTransform::Forward(float* workspace, SpectrumBlocks& blocks, PictureRows& rows) const {
  RunBlocks(workspace, blocks, rows, false);
}

void FusedTransform::ArrangeResponse(const float* response, float* arranged) const {
  for (int first = 0; first < binStride_; first += columnBlock_) {
    float* block = arranged + static_cast<std::ptrdiff_t>(first) * fftHeight_;
    const int known = std::max(0, std::min(columnBlock_, spectrumWidth_ - first));
    for (int r = 0; r < fftHeight_; ++r, block += columnBlock_) {
      std::memcpy(block, response + static_cast<std::ptrdiff_t>(r) * spectrumWidth_ + first,
                  sizeof(float) * static_cast<std::size_t>(known));
      std::fill(block + known, block + columnBlock_, 0.0f);
    }
  }
}

void FusedTransform::UnarrangeResponse(const float* arranged, float* response) const {
  for (int first = 0; first < binStride_; first += columnBlock_) {
    const float* block = arranged + static_cast<std::ptrdiff_t>(first) * fftHeight_;
    const int known = std::max(0, std::min(columnBlock_, spectrumWidth_ - first));
    for (int r = 0; r < fftHeight_; ++r, block += columnBlock_) {
      std::memcpy(response + static_cast<std::ptrdiff_t>(r) * spectrumWidth_ + first, block,
                  sizeof(float) * static_cast<std::size_t>(known));
    }
  }
}

void FusedTransform::Transforms(float* workspace) const {
  const FftFusedEntryPoints& f = api_.fused;
  const std::ptrdiff_t stride = 2 * binStride_;
  ForRowGroups([&](int first, int) {
    float* const real = workspace + first * stride;
    f.fftwf_execute_dft_r2c(plans_.forwardRows, real, reinterpret_cast<fftwf_complex*>(real));
  });
  fftwf_complex* const bins = reinterpret_cast<fftwf_complex*>(workspace);
  for (int first = 0; first < binStride_; first += columnBlock_) {
    f.fftwf_execute_dft(plans_.forwardColumns, bins + first, bins + first);
    f.fftwf_execute_dft(plans_.inverseColumns, bins + first, bins + first);
  }
  ForRowGroups([&](int first, int) {
    float* const real = workspace + first * stride;
    f.fftwf_execute_dft_c2r(plans_.inverseRows, reinterpret_cast<fftwf_complex*>(real), real);
  });
}

}  // namespace velmo
