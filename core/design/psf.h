#pragma once
// The point-spread functions of the blurs the filters model, drawn into a transform buffer.

// Clears the width x height buffer (sample (r, c) at r * width + c) and draws, centred at row
// height / 2 and column width / 2:
// - line true: a line segment from offset (-y, -x) to (y, x) (rows, columns) with 2L + 1 steps
//   along its major axis, L = max(x, |y|), each of weight 1 / (2L + 1) split between the two
//   samples nearest to the exact position on the minor axis;
// - line false: a disk of the count offsets (dy, dx) with dx^2 + dy^2 <= x^2, each 1 / count,
//   the centre (1 + spike) / count when spike > 0.001.
// Requires x >= 0, not both x and y 0 for a line, and a drawing that fits: 2x < width and
// 2|y| < height for the line, 2x < width and 2x < height for the disk. Checks none of it.

namespace velmo {
void BuildPsf(int x, float* buffer, bool line, int y, int width, int height, float spike);

// BuildPsf's drawing without the clearing, in a buffer whose rows are pitch floats apart
// (pitch >= width): only the drawn samples are written.
void DrawPsf(int x, float* buffer, int pitch, bool line, int y, int width, int height,
             float spike);

// The rows first .. last - 1 that BuildPsf's drawing may write; every other row stays zero.
struct PsfRows {
  int first;
  int last;
};
PsfRows RowsOfPsf(int x, bool line, int y, int height);

}  // namespace velmo
