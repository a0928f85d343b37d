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

// The index into 0..n-1 (n >= 1) of position j of a mirror that repeats with period 2n and
// holds the edge sample twice (... c b a | a b c ...).
int MirrorIndex(long long j, int n);

// How one axis of the transform buffer is filled from an axis of n picture samples: the
// picture at 0..n-1, then over the gap of g = size - n positions a mirror of its far end
// (the first g - g/2 positions) and of its near end (the last g/2, which the periodic
// transform puts before position 0), continuing periodically when the gap is longer than the
// picture. fade[i] is the weight towards the picture's mean: 1 inside the picture, a raised
// cosine falling to 0 mid-gap and rising back to near 1 next to the other edge.
// A skewed mirror (shear != 0) reflects along a sloped line instead of straight across the
// edge: a gap position then also moves the other axis by MirrorOffset. position[i] is the
// picture index the transform position stands for before the mirror: i inside the picture and
// over the far gap, i - size over the near gap (before position 0).
struct ExtensionAxis {
  std::vector<int> source;    // picture index for each of the size positions
  std::vector<float> fade;    // weight of (value - mean) for each position
  std::vector<int> position;  // the unmirrored index for each position
  double shear = 0.0;
  bool skewed() const { return shear != 0.0; }
};
ExtensionAxis MakeExtensionAxis(int size, int n, double shear = 0.0);

// How far the skewed mirror of an axis of n picture samples moves the other axis at unmirrored
// index p (any, past the gap too): shear times p's distance from the mirror's axis, half a
// sample beyond the nearer edge; 0 inside the picture.
double MirrorOffset(double shear, long long p, int n);

// The shears of the mirrors that keep a line blur a blur along the same line: reflected across
// a vertical edge (a column axis), a blur along (x, y) (columns, rows) would run along (-x, y);
// the mirror along the line's own direction maps the line onto itself. Its shear across the
// columns is -2 y / x (rows per column), across the rows -2 x / y. Both are 0 (the plain
// mirror, under which an axis-aligned line, a disk and any symmetric blur keep their shape)
// unless the blur is a line with x and y both non-zero; a component below a sixteenth of a
// sample counts as zero.
struct MirrorShears {
  double columns = 0.0;  // for the column axis: rows moved per column from the edge
  double rows = 0.0;     // for the row axis: columns moved per row from the edge
};
MirrorShears LineMirrorShears(bool line, double x, double y);

// The weights of the edge blend over n positions: 0.5 - 0.5 cos(pi (dist + 0.5) / d) within d
// of either end (dist = distance to the nearer end), 1 elsewhere; all 1 when d = 0.
std::vector<float> EdgeRamp(int n, int d);

}  // namespace velmo
