#pragma once
// The product of a half spectrum with a real response: bins interleaved (re, im), one gain per
// bin, one single-precision product for each part. A form for each CPU level, all with the
// same results.

#include <cstddef>

#include "core/cpu_level.h"

namespace velmo {

// Multiplies bins 0 .. bins - 1 of each of rows rows, whose starts are spectrumStride bins
// apart, by response: bins gains for each row, one row after another. A whole spectrum of
// spectrumWidth x fftHeight bins is one row of spectrumWidth * fftHeight bins.
using SpectrumProduct = void (*)(std::ptrdiff_t bins, int rows, float* spectrum,
                                 std::ptrdiff_t spectrumStride, const float* response);

// The form for level.
SpectrumProduct SpectrumProductFor(CpuLevel level);

}  // namespace velmo
