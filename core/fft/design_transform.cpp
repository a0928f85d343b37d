/*
 * Runs a two-dimensional real transform in place as separate row and column passes over one
 * workspace. Plan fixes the geometry and makes four plans, one per pass and direction; the pass
 * methods then only locate their group or block and execute the matching plan there. They change
 * no member, so threads can work on different groups or blocks of the same pass, but one pass must
 * finish before the next starts.
 */
#include "core/fft/design_transform.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "core/fft/fused_transform.h"

namespace velmo {

namespace {

// The most rows a group holds: sixteen rows of a 2048-wide transform (128 KiB) stay in the
// level-2 cache through a group's steps.
constexpr int kMostGroupRows = 16;

}  // namespace

DesignTransform::~DesignTransform() { DestroyRowColumnPlans(api_, plans_); }

int DesignTransform::RowGroup(int fftHeight) {
  // Counting down ends at 1 at the latest: 1080 rows fail at 16 and give groups of 15, while 17
  // rows give groups of 1.
  int rows = std::min(kMostGroupRows, fftHeight);
  while (fftHeight % rows != 0) --rows;
  return rows;
}

bool DesignTransform::Plan(int fftWidth, int fftHeight, float* workspace) {
  if (planned_ || fftWidth < 1 || fftHeight < 1 || workspace == nullptr) return false;
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  // Set before planning, so a failed attempt cannot be repeated over the handles already in
  // plans_.
  planned_ = true;
  fftWidth_ = fftWidth;
  fftHeight_ = fftHeight;
  FusedTransform::Layout(fftWidth, fftHeight, &binStride_, &columnBlock_);
  rowGroup_ = RowGroup(fftHeight);
  return MakeRowColumnPlans(api_, fftWidth, fftHeight, binStride_, rowGroup_, columnBlock_,
                            workspace, plans_);
}

float* DesignTransform::GroupRows(float* workspace, int group) const {
  return workspace + 2 * static_cast<std::ptrdiff_t>(binStride_) * group * rowGroup_;
}

fftwf_complex* DesignTransform::BlockColumns(float* workspace, int block) const {
  // The cast comes first, so the offset counts complex bins, not floats.
  return reinterpret_cast<fftwf_complex*>(workspace) +
         static_cast<std::ptrdiff_t>(block) * columnBlock_;
}

void DesignTransform::ForwardRows(float* workspace, int group) const {
  float* const rows = GroupRows(workspace, group);
  // FFTW's new-array execution needs the in-place layout and alignment the plan was made with.
  api_.fused.fftwf_execute_dft_r2c(plans_.forwardRows, rows,
                                   reinterpret_cast<fftwf_complex*>(rows));
}

void DesignTransform::InverseRows(float* workspace, int group) const {
  float* const rows = GroupRows(workspace, group);
  api_.fused.fftwf_execute_dft_c2r(plans_.inverseRows, reinterpret_cast<fftwf_complex*>(rows),
                                   rows);
}

void DesignTransform::ForwardColumns(float* workspace, int block) const {
  fftwf_complex* const columns = BlockColumns(workspace, block);
  api_.fused.fftwf_execute_dft(plans_.forwardColumns, columns, columns);
}

void DesignTransform::InverseColumns(float* workspace, int block) const {
  fftwf_complex* const columns = BlockColumns(workspace, block);
  api_.fused.fftwf_execute_dft(plans_.inverseColumns, columns, columns);
}

}  // namespace velmo
