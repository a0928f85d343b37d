#pragma once
// The per-bin steps of the deblurring solvers on a half spectrum: bins * 2 floats, real part
// first. kScaled is the PSF's spectrum K divided by the transform's sample count, kSquared
// K^2 and gradient G = |Dx|^2 + |Dy|^2 of the periodic forward differences, one float per bin.

#include <cstddef>

namespace velmo {

// The PSF's terms from its (real) spectrum K, bins floats: kScaled[k] = K * reciprocal and
// kSquared[k] = K^2, each computed in double and rounded to float.
void PsfTerms(const float* kernel, double reciprocal, float* kScaled, float* kSquared,
              size_t bins);

// Smooth prior: bin *= kScaled / (kSquared + lambda * gradient), the Tikhonov solution with
// the gradient energy weighted by lambda, normalised for the inverse transform.
void SolveSmooth(float* spectrum, const float* kScaled, const float* kSquared,
                 const float* gradient, float lambda, size_t bins);

// Sparse prior, the data term once per frame: data[k] = kScaled[k] * spectrum[k].
void CorrelateData(const float* spectrum, const float* kScaled, float* data, size_t bins);

// Sparse prior, one iteration: spectrum[k] = (data[k] + gammaScaled * spectrum[k]) /
// (kSquared[k] + gamma * gradient[k]), where spectrum holds the transformed divergence of the
// shrunk gradients and gammaScaled = gamma divided by the sample count. The denominator is at
// least 1 at frequency zero (K = 1, G = 0) and positive elsewhere.
void SolveSparseStep(float* spectrum, const float* data, const float* kSquared,
                     const float* gradient, float gamma, float gammaScaled, size_t bins);

// |D|^2 of the periodic forward difference along an axis of n samples at frequency i:
// 2 - 2 cos(2 pi i / n), in double.
double DifferenceEnergy(int i, int n);

// One row of G: gradient[c] = across[c] + down in double, rounded to float, for c < columns.
void GradientRow(const double* across, double down, float* gradient, int columns);

// The gradient term G on the r2c grid of fftHeight rows and fftWidth / 2 + 1 columns:
// (2 - 2 cos(2 pi c / W)) + (2 - 2 cos(2 pi r / H)), in double, rounded to float.
void GradientSpectrum(int fftWidth, int fftHeight, float* gradient);

}  // namespace velmo
