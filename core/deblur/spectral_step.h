#pragma once
// The per-bin steps of the deblurring solvers, one row of a half spectrum at a time: bins two
// floats each, real part first. Each step derives the terms it needs from the PSF's spectrum K
// (real for a point-symmetric PSF; else complex, see BinTerms::imaginary) and the two axes'
// parts of the gradient term as it goes, in single precision:
// K / (the transform's sample count) as K times the reciprocal, K^2, and
// G = |Dx|^2 + |Dy|^2 of the periodic forward differences as the sum of the two parts (each
// computed in double and rounded to float once per instance).

#include <cstddef>

#include "core/cpu_level.h"

namespace velmo {

// The terms of n bins of one row: kernel holds K of each bin, across |Dx|^2 of each bin's
// column, down is |Dy|^2 of the row, reciprocal 1 / (the transform's sample count).
// imaginary, when not null, holds the imaginary part of each bin's K (a PSF without point
// symmetry), and the steps use the whole complex K: its conjugate where K alone stands and
// |K|^2 for K^2.
struct BinTerms {
  const float* kernel;
  const float* across;
  float down;
  float reciprocal;
  int n;
  const float* imaginary = nullptr;
};

// The terms of a block of `rows` rows of n bins each: row r's K at kernel + r * kernelStride,
// its |Dy|^2 down[r]; across and reciprocal as in BinTerms.
struct BlockTerms {
  const float* kernel;
  std::ptrdiff_t kernelStride;
  const float* across;
  const float* down;
  float reciprocal;
  int n;
  int rows;
  const float* imaginary = nullptr;  // as in BinTerms, row r's at imaginary + r * kernelStride
};

// The per-bin steps in the forms of one CPU level (eight bins a vector from the Avx2 level
// on); every level's give the values of the portable forms below. complexKernel: the terms
// carry K's imaginary parts, and the steps use the whole complex K (bin by bin at every
// level).
class SpectralSteps {
 public:
  explicit SpectralSteps(CpuLevel level, bool complexKernel = false);

  // Smooth prior: bin *= (K / samples) / (K^2 + lambda G), the Tikhonov solution with the
  // gradient energy weighted by lambda, normalised for the inverse transform.
  void SolveSmoothRow(float* bins, const BinTerms& terms, float lambda) const {
    solveSmoothRow_(bins, terms, lambda);
  }

  // SolveSmoothRow on each row of a block, row r's bins at bins + 2 * r * binStride: the same
  // values, with one call per block instead of one per row.
  void SolveSmoothBlock(float* bins, std::ptrdiff_t binStride, const BlockTerms& terms,
                        float lambda) const {
    solveSmoothBlock_(bins, binStride, terms, lambda);
  }

  // Sparse prior, the data term once per frame: data = (K / samples) * bin, complex.
  void CorrelateRow(const float* bins, const BinTerms& terms, float* data) const {
    correlateRow_(bins, terms, data);
  }

  // CorrelateRow on each row of a block, as SolveSmoothBlock: row r's data at
  // data + 2 * r * terms.kernelStride.
  void CorrelateBlock(const float* bins, std::ptrdiff_t binStride, const BlockTerms& terms,
                      float* data) const {
    correlateBlock_(bins, binStride, terms, data);
  }

  // Sparse prior, one iteration: bin = (data + gammaScaled * bin) / (K^2 + gamma G), where the
  // bins hold the transformed divergence of the shrunk gradients and gammaScaled = gamma
  // divided by the sample count. The denominator is at least 1 at frequency zero (K = 1,
  // G = 0) and positive elsewhere.
  void SolveSparseRow(float* bins, const float* data, const BinTerms& terms, float gamma,
                      float gammaScaled) const {
    solveSparseRow_(bins, data, terms, gamma, gammaScaled);
  }

  // SolveSparseRow on each row of a block, as SolveSmoothBlock: row r's data at
  // data + 2 * r * terms.kernelStride.
  void SolveSparseBlock(float* bins, std::ptrdiff_t binStride, const float* data,
                        const BlockTerms& terms, float gamma, float gammaScaled) const {
    solveSparseBlock_(bins, binStride, data, terms, gamma, gammaScaled);
  }

 private:
  void (*solveSmoothRow_)(float*, const BinTerms&, float);
  void (*solveSmoothBlock_)(float*, std::ptrdiff_t, const BlockTerms&, float);
  void (*correlateRow_)(const float*, const BinTerms&, float*);
  void (*correlateBlock_)(const float*, std::ptrdiff_t, const BlockTerms&, float*);
  void (*solveSparseRow_)(float*, const float*, const BinTerms&, float, float);
  void (*solveSparseBlock_)(float*, std::ptrdiff_t, const float*, const BlockTerms&, float,
                            float);
};

// The steps of one row bin by bin: the forms below the Avx2 level, and the values every level
// gives.
void SolveSmoothRowPortable(float* bins, const BinTerms& terms, float lambda);
void CorrelateRowPortable(const float* bins, const BinTerms& terms, float* data);
void SolveSparseRowPortable(float* bins, const float* data, const BinTerms& terms, float gamma,
                            float gammaScaled);

// |D|^2 of the periodic forward difference along an axis of n samples at frequency i:
// 2 - 2 cos(2 pi i / n), in double.
double DifferenceEnergy(int i, int n);

}  // namespace velmo
