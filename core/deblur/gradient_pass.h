#pragma once
// The per-pixel step of each sparse iteration: the periodic forward differences of the
// estimate, their shrinkage and the (negated) divergence of the shrunk gradients, which is
// the right-hand side the spectral step transforms.

#include <cstddef>

#include "core/deblur/shrink_table.h"

namespace velmo {

// Floats of row workspace ShrinkDivergence needs for rows of `width` samples.
constexpr int ShrinkDivergenceRowFloats(int width) { return 4 * width; }

// Replaces the estimate x in buffer (height rows of width floats, no gaps) by
//   z(r, c) = (wx(r, c-1) - wx(r, c)) + (wy(r-1, c) - wy(r, c)),
// wx = S(x(r, c+1) - x(r, c)), wy = S(x(r+1, c) - x(r, c)), all indices periodic and S the
// table's shrinkage. One pass over the buffer, in place; rows holds
// ShrinkDivergenceRowFloats(width) floats of workspace. Uses AVX2 gathers where the processor
// has them; the results equal ShrinkDivergencePlain's.
void ShrinkDivergence(float* buffer, int width, int height, const ShrinkTable& table,
                      float* rows);

// The z rows first .. first + count - 1 of the estimate x (height rows of width floats, no
// gaps; 0 <= first, first + count <= height) that ShrinkDivergence computes, written to out,
// row first + i at out + i * outStride, x unchanged. rows holds
// ShrinkDivergenceRowFloats(width) floats of workspace.
void ShrinkDivergenceRows(const float* x, int width, int height, int first, int count,
                          const ShrinkTable& table, float* rows, float* out,
                          std::ptrdiff_t outStride);

// The same values written literally, sample by sample from x into a separate z.
void ShrinkDivergencePlain(const float* x, float* z, int width, int height,
                           const ShrinkTable& table);

// Whether ShrinkDivergence runs its vectorised form on this processor.
bool ShrinkDivergenceVectorised();

}  // namespace velmo
