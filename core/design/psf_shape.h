#pragma once
// The point-spread functions of true blurs as the deblurring filter models them: a line
// (motion) or disk (defocus) of real size, each sampled by area, optionally convolved with an
// optical Gaussian, drawn on a small centred grid.

#include <cstddef>
#include <vector>

namespace velmo {

// A line of extent (x, y) (columns, rows; x >= 0) or a disk of radius x, convolved with a
// Gaussian of standard deviation sigma samples (0: none).
struct PsfShape {
  bool line = true;
  double x = 2.0;
  double y = 2.0;
  double sigma = 0.0;
};

// A PSF on a grid of rows x columns weights, row after row, both sides odd, its origin at
// the middle sample (rows / 2, columns / 2).
struct PsfGrid {
  int rows = 0;
  int columns = 0;
  std::vector<double> weights;

  double at(int r, int c) const { return weights[static_cast<size_t>(r) * columns + c]; }
};

// Draws the shape:
// - a line covers the continuous centred segment u in [-(L + 1/2), L + 1/2] along its major
//   axis (L = max(x, |y|); the columns when |y| <= x), with density 1 / (2L + 1); major
//   sample s gets the length c_s of [s - 1/2, s + 1/2] it covers, split on the minor axis
//   linearly between the two samples nearest to the minor position k * u_s of the covered
//   part's centre u_s (k = the minor extent / L, its sign as BuildPsf's); L = 0 is the single
//   centre sample;
// - a disk gives the sample at distance d, n = ceil(d), the weight
//   clamp((x - a) / (b - a), 0, 1) with a = max(n - 1, d - 1/2), b = min(n, d + 1/2), the
//   centre 1, normalised: the coverage ramp clamp(x + 1/2 - d) kept within (n - 1, n];
// - sigma > 0 convolves it with the area-sampled Gaussian
//   Phi((j + 1/2) / sigma) - Phi((j - 1/2) / sigma), |j| <= ceil(4 sigma), normalised,
//   along both axes.
// The result is point-symmetric exactly.
// At integer x and y and sigma 0 the weights are BuildPsf's, value for value (rounded to
// single precision). Requires x >= 0 and, for a disk, x >= 0.5 or sigma > 0; x, |y| <= 1000
// and sigma <= 100.
PsfGrid DrawPsfShape(const PsfShape& shape);

// The PSF on a grid subsampled by 2^shiftX along the rows and 2^shiftY down the columns (a
// chroma plane's), sampled with the tent of the coarser spacing s along each subsampled axis:
// k'(m) = sum over n of k(n) max(0, 1 - |n - s m| / s), normalised to the grid's sum. A
// point-symmetric grid stays so exactly.
PsfGrid Subsample(const PsfGrid& grid, int shiftX, int shiftY);

// The grid mirrored top to bottom (for pictures stored bottom-up).
PsfGrid FlipRows(const PsfGrid& grid);

// Whether the grid equals itself turned by half a turn about its origin, as lines, disks and
// Gaussians do: then its spectrum is real.
bool PointSymmetric(const PsfGrid& grid);

}  // namespace velmo
