#pragma once
// The fixed geometry of the deblurring filter for one picture size and blur: the transform
// size, the point-spread function as a list of samples, and the per-axis tables of the
// extension and the edge blend.

#include <vector>

#include "core/design/psf_shape.h"

namespace velmo {

// The transform side for a picture side of n samples: the project's transform size of
// n + 2P with P = max(32, 2e + 8), so that the picture has a margin of at least P on both
// sides and the PSF always fits. Returns 0 when no such size fits an int (n >= 1).
int DeblurTransformSide(int n, int halfExtent);

// One sample of a point-spread function at offset (dy, dx) from its centre.
struct PsfSample {
  int dy;
  int dx;
  float weight;
};

// The non-zero samples of the grid, row after row, each weight rounded to single precision.
std::vector<PsfSample> DeblurPsfSamples(const PsfGrid& psf);

// The blur's half-extent e: the farthest sample from the centre along the rows or the
// columns (max(x, |y|) for a line of whole size, the radius x for a disk).
int DeblurHalfExtent(const std::vector<PsfSample>& samples);

// How one axis of the transform buffer is filled from an axis of n picture samples: the
// picture at 0..n-1, then over the gap of g = size - n positions a mirror of its far end
// (the first g - g/2 positions) and of its near end (the last g/2, which the periodic
// transform puts before position 0), continuing periodically when the gap is longer than the
// picture. fade[i] is the weight towards the picture's mean: 1 inside the picture, a raised
// cosine falling to 0 mid-gap and rising back to near 1 next to the other edge.
struct ExtensionAxis {
  std::vector<int> source;   // picture index for each of the size positions
  std::vector<float> fade;   // weight of (value - mean) for each position
};
ExtensionAxis MakeExtensionAxis(int size, int n);

// The weights of the edge blend over n positions: 0.5 - 0.5 cos(pi (dist + 0.5) / d) within d
// of either end (dist = distance to the nearer end), 1 elsewhere; all 1 when d = 0.
std::vector<float> EdgeRamp(int n, int d);

}  // namespace velmo
