#pragma once
// The literal form of the deblurring filter's gradient pass (core/deblur/gradient_pass.h), the
// reference its kernels of every CPU level are tested and benchmarked against.

#include "core/deblur/shrink_table.h"

namespace velmo {

// The values ShrinkDivergence computes, written sample by sample from x into a separate z.
void ShrinkDivergenceReference(const float* x, float* z, int width, int height,
                               const ShrinkTable& table);

}  // namespace velmo
