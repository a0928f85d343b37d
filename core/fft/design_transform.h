#pragma once
// The row-column transform pair a filter's response is designed with: a fftWidth x fftHeight
// area in one buffer laid out as the fused transform's workspace (rows of
// FusedTransform::Stride floats, real samples or the row's half spectrum in place), split into
// fixed row groups and column blocks that are transformed independently, so that several
// threads can share a transform and rows known to be zero can be left out.
//
// The groups and blocks follow from the geometry alone, and each is always transformed by the
// same plan at the same alignment: the result of every group and block, and so of the whole
// transform, is the same bytes whichever thread runs it and whatever runs beside it.
//
// The forward transform is the row pass (ForwardRows on every group holding a non-zero row;
// the row spectra of the others are zero) then the column pass (ForwardColumns on every
// block); the inverse runs the column pass (InverseColumns) then the row pass (InverseRows),
// needed only on the groups whose rows are used. Both are unnormalised, as FftEngine's pair:
// they equal its transforms up to the rounding of the different order of operations.

#include "core/fft/fft_api.h"
#include "core/fft/row_column_plans.h"

namespace velmo {

class DesignTransform {
 public:
  // api must hold the fused entry points (HasFusedEntryPoints) and outlive this object.
  explicit DesignTransform(const FftApi& api) : api_(api) {}
  ~DesignTransform();
  DesignTransform(const DesignTransform&) = delete;
  DesignTransform& operator=(const DesignTransform&) = delete;

  // Rows per group for a transform of fftHeight rows: the largest divisor of fftHeight up to
  // 16, so that the groups cover the rows exactly.
  static int RowGroup(int fftHeight);

  // Makes, measuring, the four plans on workspace (FusedTransform::WorkspaceFloats floats from
  // api's allocator), which it overwrites. Plans under FftPlannerLock, as the destructor
  // destroys them. Returns false, keeping whatever plans it made for release, if a plan could
  // not be made, a size is below 1, or it has planned before.
  bool Plan(int fftWidth, int fftHeight, float* workspace);

  // In place, on the rows group * rowGroup() .. + rowGroup() - 1 of workspace: their real
  // samples (floats 0 .. fftWidth - 1 of each row) to their half spectra (bins
  // 0 .. spectrumWidth - 1), or back. The inverse may overwrite the bins it reads.
  void ForwardRows(float* workspace, int group) const;
  void InverseRows(float* workspace, int group) const;
  // In place, on the bins block * columnBlock() .. + columnBlock() - 1 of every row: their
  // column transforms. Blocks reach past the half spectrum's width into the rows' padding,
  // whose bins are transformed too: keep them finite.
  void ForwardColumns(float* workspace, int block) const;
  void InverseColumns(float* workspace, int block) const;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  int spectrumWidth() const { return fftWidth_ / 2 + 1; }
  // Complex bins per row of the buffer (half its floats), and per column block.
  int binStride() const { return binStride_; }
  int columnBlock() const { return columnBlock_; }
  int rowGroup() const { return rowGroup_; }
  int rowGroups() const { return fftHeight_ / rowGroup_; }
  int columnBlocks() const { return binStride_ / columnBlock_; }

 private:
  // The first row of a group, and the first bin of a block in row 0.
  float* GroupRows(float* workspace, int group) const;
  fftwf_complex* BlockColumns(float* workspace, int block) const;

  const FftApi& api_;
  int fftWidth_ = 0;
  int fftHeight_ = 0;
  int binStride_ = 0;
  int columnBlock_ = 0;
  int rowGroup_ = 0;
  RowColumnPlans plans_;
  bool planned_ = false;
};

}  // namespace velmo
