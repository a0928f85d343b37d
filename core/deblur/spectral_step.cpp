#include "core/deblur/spectral_step.h"

#include <cmath>

#include "core/avx2_support.h"

namespace velmo {

namespace {

// The terms of bin i of a row.
struct Terms {
  float kScaled;
  float kSquared;
  float gradient;
};

// Row r of a block.
BinTerms RowTerms(const BlockTerms& t, int r) {
  return {t.kernel + r * t.kernelStride, t.across, t.down[r], t.reciprocal, t.n};
}

Terms TermsAt(const BinTerms& t, int i) {
  const float k = t.kernel[i];
  return {k * t.reciprocal, k * k, t.across[i] + t.down};
}

// The plain forms from bin `first` on, for the vectorised ones' last bins.
void SolveSmoothFrom(int first, float* bins, const BinTerms& terms, float lambda) {
  for (int i = first; i < terms.n; ++i) {
    const Terms t = TermsAt(terms, i);
    const float factor = t.kScaled / (t.kSquared + lambda * t.gradient);
    bins[2 * i] *= factor;
    bins[2 * i + 1] *= factor;
  }
}

void CorrelateFrom(int first, const float* bins, const BinTerms& terms, float* data) {
  for (int i = first; i < terms.n; ++i) {
    const float kScaled = TermsAt(terms, i).kScaled;
    data[2 * i] = kScaled * bins[2 * i];
    data[2 * i + 1] = kScaled * bins[2 * i + 1];
  }
}

void SolveSparseFrom(int first, float* bins, const float* data, const BinTerms& terms,
                     float gamma, float gammaScaled) {
  for (int i = first; i < terms.n; ++i) {
    const Terms t = TermsAt(terms, i);
    const float inverse = 1.0f / (t.kSquared + gamma * t.gradient);
    bins[2 * i] = (data[2 * i] + gammaScaled * bins[2 * i]) * inverse;
    bins[2 * i + 1] = (data[2 * i + 1] + gammaScaled * bins[2 * i + 1]) * inverse;
  }
}

#if VELMO_AVX2
// Eight bins' terms with the operations of TermsAt.
struct Terms8 {
  __m256 kScaled;
  __m256 kSquared;
  __m256 gradient;
};

VELMO_TARGET_AVX2 inline Terms8 TermsAt8(const BinTerms& t, int i) {
  const __m256 k = _mm256_loadu_ps(t.kernel + i);
  return {_mm256_mul_ps(k, _mm256_set1_ps(t.reciprocal)), _mm256_mul_ps(k, k),
          _mm256_add_ps(_mm256_loadu_ps(t.across + i), _mm256_set1_ps(t.down))};
}

// Each of eight factors twice, for the real and imaginary parts of eight bins: the first four
// bins' and the last four's.
VELMO_TARGET_AVX2 inline void Interleave(__m256 f, __m256* low, __m256* high) {
  const __m256 a = _mm256_unpacklo_ps(f, f);  // f0 f0 f1 f1 | f4 f4 f5 f5
  const __m256 b = _mm256_unpackhi_ps(f, f);  // f2 f2 f3 f3 | f6 f6 f7 f7
  *low = _mm256_permute2f128_ps(a, b, 0x20);
  *high = _mm256_permute2f128_ps(a, b, 0x31);
}

VELMO_TARGET_AVX2 inline void SolveSmoothRowAvx2(float* bins, const BinTerms& terms,
                                                  float lambda) {
  const __m256 weight = _mm256_set1_ps(lambda);
  int i = 0;
  for (; i + 8 <= terms.n; i += 8) {
    const Terms8 t = TermsAt8(terms, i);
    const __m256 factor =
        _mm256_div_ps(t.kScaled, _mm256_add_ps(t.kSquared, _mm256_mul_ps(weight, t.gradient)));
    __m256 low, high;
    Interleave(factor, &low, &high);
    float* const b = bins + 2 * i;
    _mm256_storeu_ps(b, _mm256_mul_ps(_mm256_loadu_ps(b), low));
    _mm256_storeu_ps(b + 8, _mm256_mul_ps(_mm256_loadu_ps(b + 8), high));
  }
  if (i < terms.n) SolveSmoothFrom(i, bins, terms, lambda);
}

VELMO_TARGET_AVX2 void SolveSmoothBlockAvx2(float* bins, std::ptrdiff_t binStride,
                                            const BlockTerms& terms, float lambda) {
  for (int r = 0; r < terms.rows; ++r) {
    SolveSmoothRowAvx2(bins + 2 * r * binStride, RowTerms(terms, r), lambda);
  }
}

VELMO_TARGET_AVX2 inline void CorrelateRowAvx2(const float* bins, const BinTerms& terms, float* data) {
  int i = 0;
  for (; i + 8 <= terms.n; i += 8) {
    __m256 low, high;
    Interleave(TermsAt8(terms, i).kScaled, &low, &high);
    _mm256_storeu_ps(data + 2 * i, _mm256_mul_ps(low, _mm256_loadu_ps(bins + 2 * i)));
    _mm256_storeu_ps(data + 2 * i + 8, _mm256_mul_ps(high, _mm256_loadu_ps(bins + 2 * i + 8)));
  }
  if (i < terms.n) CorrelateFrom(i, bins, terms, data);
}

VELMO_TARGET_AVX2 inline void SolveSparseRowAvx2(float* bins, const float* data,
                                                 const BinTerms& terms, float gamma,
                                                 float gammaScaled) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 g = _mm256_set1_ps(gamma);
  const __m256 gs = _mm256_set1_ps(gammaScaled);
  int i = 0;
  for (; i + 8 <= terms.n; i += 8) {
    const Terms8 t = TermsAt8(terms, i);
    const __m256 inverse =
        _mm256_div_ps(one, _mm256_add_ps(t.kSquared, _mm256_mul_ps(g, t.gradient)));
    __m256 low, high;
    Interleave(inverse, &low, &high);
    float* const b = bins + 2 * i;
    const float* const d = data + 2 * i;
    _mm256_storeu_ps(b, _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(d),
                                                    _mm256_mul_ps(gs, _mm256_loadu_ps(b))),
                                      low));
    _mm256_storeu_ps(b + 8, _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(d + 8),
                                                        _mm256_mul_ps(gs, _mm256_loadu_ps(b + 8))),
                                          high));
  }
  if (i < terms.n) SolveSparseFrom(i, bins, data, terms, gamma, gammaScaled);
}

VELMO_TARGET_AVX2 void CorrelateBlockAvx2(const float* bins, std::ptrdiff_t binStride,
                                          const BlockTerms& terms, float* data) {
  for (int r = 0; r < terms.rows; ++r) {
    CorrelateRowAvx2(bins + 2 * r * binStride, RowTerms(terms, r),
                     data + 2 * r * terms.kernelStride);
  }
}

VELMO_TARGET_AVX2 void SolveSparseBlockAvx2(float* bins, std::ptrdiff_t binStride,
                                            const float* data, const BlockTerms& terms,
                                            float gamma, float gammaScaled) {
  for (int r = 0; r < terms.rows; ++r) {
    SolveSparseRowAvx2(bins + 2 * r * binStride, data + 2 * r * terms.kernelStride,
                       RowTerms(terms, r), gamma, gammaScaled);
  }
}
#endif

}  // namespace

void SolveSmoothRowPortable(float* bins, const BinTerms& terms, float lambda) {
  SolveSmoothFrom(0, bins, terms, lambda);
}

void CorrelateRowPortable(const float* bins, const BinTerms& terms, float* data) {
  CorrelateFrom(0, bins, terms, data);
}

void SolveSparseRowPortable(float* bins, const float* data, const BinTerms& terms, float gamma,
                            float gammaScaled) {
  SolveSparseFrom(0, bins, data, terms, gamma, gammaScaled);
}

namespace {

void SolveSmoothBlockPortable(float* bins, std::ptrdiff_t binStride, const BlockTerms& terms,
                              float lambda) {
  for (int r = 0; r < terms.rows; ++r) {
    SolveSmoothRowPortable(bins + 2 * r * binStride, RowTerms(terms, r), lambda);
  }
}

void CorrelateBlockPortable(const float* bins, std::ptrdiff_t binStride, const BlockTerms& terms,
                            float* data) {
  for (int r = 0; r < terms.rows; ++r) {
    CorrelateRowPortable(bins + 2 * r * binStride, RowTerms(terms, r),
                         data + 2 * r * terms.kernelStride);
  }
}

void SolveSparseBlockPortable(float* bins, std::ptrdiff_t binStride, const float* data,
                              const BlockTerms& terms, float gamma, float gammaScaled) {
  for (int r = 0; r < terms.rows; ++r) {
    SolveSparseRowPortable(bins + 2 * r * binStride, data + 2 * r * terms.kernelStride,
                           RowTerms(terms, r), gamma, gammaScaled);
  }
}

}  // namespace

SpectralSteps::SpectralSteps(CpuLevel level)
    : solveSmoothRow_(SolveSmoothRowPortable),
      solveSmoothBlock_(SolveSmoothBlockPortable),
      correlateRow_(CorrelateRowPortable),
      correlateBlock_(CorrelateBlockPortable),
      solveSparseRow_(SolveSparseRowPortable),
      solveSparseBlock_(SolveSparseBlockPortable) {
#if VELMO_AVX2
  if (level >= CpuLevel::Avx2) {
    solveSmoothRow_ = SolveSmoothRowAvx2;
    solveSmoothBlock_ = SolveSmoothBlockAvx2;
    correlateRow_ = CorrelateRowAvx2;
    correlateBlock_ = CorrelateBlockAvx2;
    solveSparseRow_ = SolveSparseRowAvx2;
    solveSparseBlock_ = SolveSparseBlockAvx2;
  }
#endif
  (void)level;
}

double DifferenceEnergy(int i, int n) {
  const double twoPi = 6.283185307179586476925;
  return 2.0 - 2.0 * std::cos(twoPi * i / n);
}

}  // namespace velmo
