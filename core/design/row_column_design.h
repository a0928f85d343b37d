#pragma once
// The two filters' response designs on the process's row-column design transform, spread over
// a few threads: the same steps, with the same rounding, as on FftEngine's two-dimensional pair
// (core/design/response_design.h), on row groups and column blocks instead of whole spectra.
// Rows the blur's drawing leaves zero are not transformed (their row spectra are zero), and
// after the inverse only the rows within the taper's radius are turned back (the taper
// multiplies every other row by zero). The response is the same bytes on any number of
// threads.

#include "core/fft/design_transform.h"

namespace velmo {

// Where a design runs: the transform, a workspace of its geometry
// (FusedTransform::WorkspaceFloats floats from the library's allocator, contents ignored and
// overwritten) and the threads to spread it over (at least 1).
struct DesignArea {
  const DesignTransform& transform;
  float* workspace;
  int threads;
};

// The blur drawn by BuildPsf: a line or a disk of x, y, and the disk's spike.
struct BlurShape {
  bool line;
  int x;
  int y;
  float spike;
};

// The arranged response (FusedTransform::ArrangeResponse's order, binStride * fftHeight
// floats) of a filter that blurs by blur: its magnitude spectrum times the rounded reciprocal
// of fftWidth * fftHeight.
void DesignBlurResponse(const DesignArea& area, const BlurShape& blur, float* arranged);

// The arranged response of a filter that restores blur: the regularised inverse (wn, scale)
// of its magnitude spectrum, made a centred kernel, tapered by a raised cosine of radius
// border (>= 1), and brought back to a magnitude spectrum.
void DesignRestoreResponse(const DesignArea& area, const BlurShape& blur, float wn, float scale,
                           int border, float* arranged);

}  // namespace velmo
