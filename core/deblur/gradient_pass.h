#pragma once
// The per-pixel step of each sparse iteration: the periodic forward differences of the
// estimate, their shrinkage and the (negated) divergence of the shrunk gradients, which is
// the right-hand side the spectral step transforms.

#include <cstddef>

#include "core/cpu_level.h"
#include "core/deblur/shrink_table.h"

namespace velmo {

// Floats of row workspace ShrinkDivergence needs for rows of `width` samples.
constexpr int ShrinkDivergenceRowFloats(int width) { return 4 * width; }

// The pass in the forms of one CPU level (AVX2 gathers from the Avx2 level on); every level's
// give the values of the literal form the tests keep.
class GradientPass {
 public:
  explicit GradientPass(CpuLevel level);

  // Replaces the estimate x in buffer (height rows of width floats, no gaps) by
  //   z(r, c) = (wx(r, c-1) - wx(r, c)) + (wy(r-1, c) - wy(r, c)),
  // wx = S(x(r, c+1) - x(r, c)), wy = S(x(r+1, c) - x(r, c)), all indices periodic and S the
  // table's shrinkage. One pass over the buffer, in place; rows holds
  // ShrinkDivergenceRowFloats(width) floats of workspace.
  void ShrinkDivergence(float* buffer, int width, int height, const ShrinkTable& table,
                        float* rows) const;

  // The z rows first .. first + count - 1 of the estimate x (height rows of width floats, no
  // gaps; 0 <= first, first + count <= height) that ShrinkDivergence computes, written to out,
  // row first + i at out + i * outStride, x unchanged. rows holds
  // ShrinkDivergenceRowFloats(width) floats of workspace.
  void ShrinkDivergenceRows(const float* x, int width, int height, int first, int count,
                            const ShrinkTable& table, float* rows, float* out,
                            std::ptrdiff_t outStride) const;

  // out[c] = S(b[c] - a[c]) for c < n.
  using ShrinkRow = void (*)(const float* a, const float* b, float* out, int n,
                             const ShrinkTable& table);

 private:
  ShrinkRow shrinkRow_;
};

}  // namespace velmo
