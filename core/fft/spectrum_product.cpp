#include "core/fft/spectrum_product.h"

#include "core/avx2_support.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {
namespace {

// With SSE2 four bins per step.
inline void MultiplyBins(float* __restrict bin, const float* __restrict gain, ptrdiff_t bins) {
  ptrdiff_t k = 0;
#if defined(__SSE2__)
  // Four gains, each doubled for the real and the imaginary part of its bin.
  for (; k + 4 <= bins; k += 4) {
    const __m128 g = _mm_loadu_ps(gain + k);
    float* b = bin + 2 * k;
    _mm_storeu_ps(b, _mm_mul_ps(_mm_loadu_ps(b), _mm_unpacklo_ps(g, g)));
    _mm_storeu_ps(b + 4, _mm_mul_ps(_mm_loadu_ps(b + 4), _mm_unpackhi_ps(g, g)));
  }
#endif
  for (; k < bins; ++k) {
    bin[2 * k] *= gain[k];
    bin[2 * k + 1] *= gain[k];
  }
}

// MultiplyBins over each row. One call takes a whole column block of the fused path, whose rows
// are only a few cache lines long.
void MultiplyRows(ptrdiff_t bins, int rows, float* bin, ptrdiff_t binStride, const float* gain) {
  for (int r = 0; r < rows; ++r) MultiplyBins(bin + 2 * r * binStride, gain + r * bins, bins);
}

#if VELMO_AVX2 && defined(__SSE2__)
// MultiplyRows eight bins per step: each of eight gains is spread over the real and the
// imaginary part of its bin by a permutation across the vector; the rest as MultiplyBins. The
// products are the same single-precision products.
VELMO_TARGET_AVX2 void MultiplyRowsAvx2(ptrdiff_t bins, int rows, float* bin,
                                        ptrdiff_t binStride, const float* gain) {
  const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  for (int r = 0; r < rows; ++r, bin += 2 * binStride, gain += bins) {
    ptrdiff_t k = 0;
    for (; k + 8 <= bins; k += 8) {
      const __m256 g = _mm256_loadu_ps(gain + k);
      float* b = bin + 2 * k;
      _mm256_storeu_ps(b, _mm256_mul_ps(_mm256_loadu_ps(b), _mm256_permutevar8x32_ps(g, low)));
      _mm256_storeu_ps(b + 8,
                       _mm256_mul_ps(_mm256_loadu_ps(b + 8), _mm256_permutevar8x32_ps(g, high)));
    }
    MultiplyBins(bin + 2 * k, gain + k, bins - k);
  }
}
#endif

}  // namespace

SpectrumProduct SpectrumProductFor(CpuLevel level) {
#if VELMO_AVX2 && defined(__SSE2__)
  if (level >= CpuLevel::Avx2) return MultiplyRowsAvx2;
#endif
  (void)level;
  return MultiplyRows;
}

}  // namespace velmo
