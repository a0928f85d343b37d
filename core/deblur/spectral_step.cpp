/*
 * Applies the deblurring solvers' per-bin arithmetic to rows of interleaved complex bins. The
 * smooth solution takes one step; the sparse one first correlates the picture's spectrum with the
 * kernel, then combines that stored data with new bins in each iteration. Each step has a
 * portable, a complex-kernel and an eight-bin vector form, and the SpectralSteps constructor
 * selects one set that its methods call through pointers. The vector rows leave their last bins to
 * the same loops that make up the portable forms. All buffers belong to the caller.
 */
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
  // The row offset is added only to a non-null imaginary pointer, so a real kernel's rows keep
  // null there.
  return {t.kernel + r * t.kernelStride, t.across, t.down[r], t.reciprocal, t.n,
          t.imaginary ? t.imaginary + r * t.kernelStride : nullptr};
}

// The steps with a complex K, bin by bin: conj(K) (scaled) times the bin, over |K|^2 plus the
// gradient term.
void SolveSmoothRowComplex(float* bins, const BinTerms& t, float lambda) {
  for (int i = 0; i < t.n; ++i) {
    const float kr = t.kernel[i];
    const float ki = t.imaginary[i];
    // One real scale carries both the division by the denominator and the normalisation; the
    // conjugate product below supplies the phase. With K = 0.6 + 0.8i, no gradient term and a
    // reciprocal of 1, the scale is 1 and a bin of 1 becomes 0.6 - 0.8i.
    const float scale = t.reciprocal / (kr * kr + ki * ki + lambda * (t.across[i] + t.down));
    // Both parts are copied first because the bin is overwritten in place and the new imaginary
    // part still needs the old real one.
    const float re = bins[2 * i];
    const float im = bins[2 * i + 1];
    bins[2 * i] = (kr * re + ki * im) * scale;
    bins[2 * i + 1] = (kr * im - ki * re) * scale;
  }
}

void CorrelateRowComplex(const float* bins, const BinTerms& t, float* data) {
  for (int i = 0; i < t.n; ++i) {
    const float kr = t.kernel[i] * t.reciprocal;
    const float ki = t.imaginary[i] * t.reciprocal;
    // The real part of data is written before bins is read again for the imaginary part, so data
    // must not be the same buffer as bins here.
    data[2 * i] = kr * bins[2 * i] + ki * bins[2 * i + 1];
    data[2 * i + 1] = kr * bins[2 * i + 1] - ki * bins[2 * i];
  }
}

void SolveSparseRowComplex(float* bins, const float* data, const BinTerms& t, float gamma,
                           float gammaScaled) {
  for (int i = 0; i < t.n; ++i) {
    const float kr = t.kernel[i];
    const float ki = t.imaginary[i];
    // Only |K|^2 is needed: the conjugate of K and the sample count are already in data from the
    // correlation step, and gammaScaled carries the count for the bins. Applying the reciprocal
    // here would normalise twice.
    const float inverse = 1.0f / (kr * kr + ki * ki + gamma * (t.across[i] + t.down));
    bins[2 * i] = (data[2 * i] + gammaScaled * bins[2 * i]) * inverse;
    bins[2 * i + 1] = (data[2 * i + 1] + gammaScaled * bins[2 * i + 1]) * inverse;
  }
}

Terms TermsAt(const BinTerms& t, int i) {
  const float k = t.kernel[i];
  return {k * t.reciprocal, k * k, t.across[i] + t.down};
}

// The plain forms from bin `first` on, for the vectorised ones' last bins.
void SolveSmoothFrom(int first, float* bins, const BinTerms& terms, float lambda) {
  for (int i = first; i < terms.n; ++i) {
    const Terms t = TermsAt(terms, i);
    // K is real, so one factor scales both parts and the bin's phase stays as it was. For K = 0.5,
    // a reciprocal of 0.25 and lambda * gradient = 0.25, the factor is 0.125 / (0.25 + 0.25) =
    // 0.25.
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
    // The bins are input and output at once: they enter as this iteration's transformed divergence
    // and leave as the solution's spectrum. data is only read, so one correlation serves every
    // iteration.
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

// Reads bins i to i + 7 of kernel and across, so the caller must have i + 8 <= n. The loads are
// unaligned, so a row may start at any float.
VELMO_TARGET_AVX2 inline Terms8 TermsAt8(const BinTerms& t, int i) {
  const __m256 k = _mm256_loadu_ps(t.kernel + i);
  return {_mm256_mul_ps(k, _mm256_set1_ps(t.reciprocal)), _mm256_mul_ps(k, k),
          _mm256_add_ps(_mm256_loadu_ps(t.across + i), _mm256_set1_ps(t.down))};
}

// Each of eight factors twice, for the real and imaginary parts of eight bins: the first four
// bins' and the last four's.
VELMO_TARGET_AVX2 inline void Interleave(__m256 f, __m256* low, __m256* high) {
  // The unpacks work within each 128-bit half, which leaves the pairs out of order across a and b.
  // Joining the two low halves gives f0 f0 to f3 f3, and the two high halves f4 f4 to f7 f7,
  // matching the order of the bins in memory.
  const __m256 a = _mm256_unpacklo_ps(f, f);  // f0 f0 f1 f1 | f4 f4 f5 f5
  const __m256 b = _mm256_unpackhi_ps(f, f);  // f2 f2 f3 f3 | f6 f6 f7 f7
  *low = _mm256_permute2f128_ps(a, b, 0x20);
  *high = _mm256_permute2f128_ps(a, b, 0x31);
}

VELMO_TARGET_AVX2 inline void SolveSmoothRowAvx2(float* bins, const BinTerms& terms,
                                                  float lambda) {
  const __m256 weight = _mm256_set1_ps(lambda);
  int i = 0;
  // With n = 20 this runs at i = 0 and 8, and the scalar loop finishes bins 16 to 19; a row of
  // fewer than eight bins is done wholly by the scalar loop.
  for (; i + 8 <= terms.n; i += 8) {
    const Terms8 t = TermsAt8(terms, i);
    const __m256 factor =
        _mm256_div_ps(t.kScaled, _mm256_add_ps(t.kSquared, _mm256_mul_ps(weight, t.gradient)));
    __m256 low, high;
    Interleave(factor, &low, &high);
    // Eight bins are sixteen floats, hence the offset 2 * i and two vectors per pass.
    float* const b = bins + 2 * i;
    _mm256_storeu_ps(b, _mm256_mul_ps(_mm256_loadu_ps(b), low));
    _mm256_storeu_ps(b + 8, _mm256_mul_ps(_mm256_loadu_ps(b + 8), high));
  }
  if (i < terms.n) SolveSmoothFrom(i, bins, terms, lambda);
}

VELMO_TARGET_AVX2 void SolveSmoothBlockAvx2(float* bins, std::ptrdiff_t binStride,
                                            const BlockTerms& terms, float lambda) {
  for (int r = 0; r < terms.rows; ++r) {
    // binStride counts bins, and the factor 2 turns it into floats.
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
    // The inverse is formed first and then multiplied, as in SolveSparseFrom; dividing the sum
    // directly would round differently and part from the portable values.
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
    // data is spaced by the kernel's stride, not the bins', so its buffer needs kernelStride bins
    // per row even when the transform's rows are spaced differently. SolveSparseBlockAvx2 reads it
    // back with the same spacing.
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

// The block forms of the row forms below the Avx2 level: each row of the block in turn.
template <void (*Row)(float*, const BinTerms&, float)>
void SolveSmoothBlockOf(float* bins, std::ptrdiff_t binStride, const BlockTerms& terms,
                        float lambda) {
  for (int r = 0; r < terms.rows; ++r) Row(bins + 2 * r * binStride, RowTerms(terms, r), lambda);
}

// Row is a template argument, not a parameter, so each instance has the plain block signature and
// fits the member pointer.
template <void (*Row)(const float*, const BinTerms&, float*)>
void CorrelateBlockOf(const float* bins, std::ptrdiff_t binStride, const BlockTerms& terms,
                      float* data) {
  for (int r = 0; r < terms.rows; ++r) {
    Row(bins + 2 * r * binStride, RowTerms(terms, r), data + 2 * r * terms.kernelStride);
  }
}

template <void (*Row)(float*, const float*, const BinTerms&, float, float)>
void SolveSparseBlockOf(float* bins, std::ptrdiff_t binStride, const float* data,
                        const BlockTerms& terms, float gamma, float gammaScaled) {
  for (int r = 0; r < terms.rows; ++r) {
    Row(bins + 2 * r * binStride, data + 2 * r * terms.kernelStride, RowTerms(terms, r), gamma,
        gammaScaled);
  }
}

}  // namespace

// The portable forms are set first, so every pointer is valid whichever branch below is taken. Row
// and block pointers are always replaced together, which keeps both from the same family.
SpectralSteps::SpectralSteps(CpuLevel level, bool complexKernel)
    : solveSmoothRow_(SolveSmoothRowPortable),
      solveSmoothBlock_(SolveSmoothBlockOf<SolveSmoothRowPortable>),
      correlateRow_(CorrelateRowPortable),
      correlateBlock_(CorrelateBlockOf<CorrelateRowPortable>),
      solveSparseRow_(SolveSparseRowPortable),
      solveSparseBlock_(SolveSparseBlockOf<SolveSparseRowPortable>) {
  // The complex rows read imaginary without a null test, so terms passed to such an instance must
  // supply it.
  if (complexKernel) {
    // A rare case (a kernel of the script's own): the portable complex forms at every level.
    solveSmoothRow_ = SolveSmoothRowComplex;
    solveSmoothBlock_ = SolveSmoothBlockOf<SolveSmoothRowComplex>;
    correlateRow_ = CorrelateRowComplex;
    correlateBlock_ = CorrelateBlockOf<CorrelateRowComplex>;
    solveSparseRow_ = SolveSparseRowComplex;
    solveSparseBlock_ = SolveSparseBlockOf<SolveSparseRowComplex>;
    return;
  }
#if VELMO_AVX2
  // These forms ignore imaginary, which is why the complex case has returned before this point.
  // Levels above Avx2 use them too.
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
  // twoPi * i is evaluated first, so the division is in double and not between integers. For n = 8
  // the result is 0 at i = 0, 2 at i = 2 and 4, the maximum, at i = 4; i and n - i agree up to
  // rounding.
  return 2.0 - 2.0 * std::cos(twoPi * i / n);
}

}  // namespace velmo
