#pragma once
// The data the deblurring solver starts from: the channel in the corner of the periodic
// transform buffer, its edges blended towards its own blur, and the rest of the buffer a
// mirror of it faded to its mean.
//
// The transform buffer holds fftHeight rows of fftWidth floats, row r at buffer + r * pitch
// (pitch >= fftWidth; the floats between the rows are not touched); the picture, width x
// height samples, sits at rows 0..height-1 and columns 0..width-1.

#include <cstddef>
#include <vector>

#include "core/cpu_level.h"
#include "core/deblur/deblur_geometry.h"

namespace velmo {

// Fills the buffer outside the picture: value = mean + (picture value at the mirrored
// position - mean) * rows.fade[row] * columns.fade[column]. rows and columns are the
// transform's ExtensionAxis tables for the picture's height and width. Only the rows and
// columns within reach of the picture (periodically: after its end or before its start) are
// filled; INT_MAX fills them all.
void ExtendToMean(float* buffer, std::ptrdiff_t pitch, int fftWidth, int fftHeight, int width,
                  int height, float mean, const ExtensionAxis& rows, const ExtensionAxis& columns,
                  int reach);

// The edge blend of one picture size and PSF: near the picture's edges the data are pulled
// towards the periodic blur of the extended picture, which the periodic model can explain,
// with weight 1 - rowRamp[r] * columnRamp[c]. Only the rows and columns where a ramp is below
// 1 change.
class EdgeBlend {
 public:
  // Ramps of widths 4 * (the PSF's extent along the axis) over the picture's rows and columns;
  // the blur's sums run in the forms of level.
  EdgeBlend(int width, int height, std::vector<PsfSample> samples, CpuLevel level);

  // Floats of workspace Apply needs.
  size_t WorkspaceFloats() const { return workspace_; }

  // Replaces the picture part of the buffer (which holds the picture and, around it, its
  // extension: the whole periodic signal the PSF blurs) by the blend, summing the blur
  // directly over the PSF's samples. Returns the sum of the changes (new - old) over the
  // picture, for the new mean. workspace holds WorkspaceFloats() floats.
  double Apply(float* buffer, std::ptrdiff_t pitch, int fftWidth, int fftHeight,
               float* workspace) const;

 private:
  // Whether row r changes over its whole width (else only in the two side bands).
  bool WholeRow(int r) const;
  // The blur of the whole rows, row after row, into blurred.
  void BlurWholeRows(const float* buffer, std::ptrdiff_t pitch, int fftWidth, int fftHeight,
                     float* blurred) const;
  // The blur of one side band of the other rows (columns first .. first + bandColumns_ - 1),
  // column after column, into blurred; scratch holds SideScratchFloats() floats.
  void BlurSide(const float* buffer, std::ptrdiff_t pitch, int fftWidth, int first,
                float* scratch, float* blurred) const;
  size_t SideScratchFloats() const;

  int width_;
  int height_;
  int ex_ = 0;  // the PSF's extents along the rows and the columns
  int ey_ = 0;
  int bandRows_;     // rows [0, bandRows_) and [height_ - bandRows_, height_) change whole
  int bandColumns_;  // as do columns [0, bandColumns_) and [width_ - bandColumns_, width_)
  int wholeRows_ = 0;   // rows that change whole
  int sideRows_ = 0;    // rows that change in the side bands only, from row bandRows_ on
  size_t workspace_ = 0;
  // to[i] += weight * from[i] for i < n.
  void (*addScaled_)(float* to, const float* from, float weight, int n);
  std::vector<PsfSample> samples_;
  std::vector<float> rowRamp_;
  std::vector<float> columnRamp_;
};

}  // namespace velmo
