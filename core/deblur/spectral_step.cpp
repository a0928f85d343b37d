#include "core/deblur/spectral_step.h"

#include <cmath>
#include <vector>

namespace velmo {

void PsfTerms(const float* kernel, double reciprocal, float* kScaled, float* kSquared,
              size_t bins) {
  for (size_t k = 0; k < bins; ++k) {
    const double re = kernel[k];
    kScaled[k] = static_cast<float>(re * reciprocal);
    kSquared[k] = static_cast<float>(re * re);
  }
}

void SolveSmooth(float* spectrum, const float* kScaled, const float* kSquared,
                 const float* gradient, float lambda, size_t bins) {
  for (size_t k = 0; k < bins; ++k) {
    const float factor = kScaled[k] / (kSquared[k] + lambda * gradient[k]);
    spectrum[2 * k] *= factor;
    spectrum[2 * k + 1] *= factor;
  }
}

void CorrelateData(const float* spectrum, const float* kScaled, float* data, size_t bins) {
  for (size_t k = 0; k < bins; ++k) {
    data[2 * k] = kScaled[k] * spectrum[2 * k];
    data[2 * k + 1] = kScaled[k] * spectrum[2 * k + 1];
  }
}

void SolveSparseStep(float* spectrum, const float* data, const float* kSquared,
                     const float* gradient, float gamma, float gammaScaled, size_t bins) {
  for (size_t k = 0; k < bins; ++k) {
    const float inverse = 1.0f / (kSquared[k] + gamma * gradient[k]);
    spectrum[2 * k] = (data[2 * k] + gammaScaled * spectrum[2 * k]) * inverse;
    spectrum[2 * k + 1] = (data[2 * k + 1] + gammaScaled * spectrum[2 * k + 1]) * inverse;
  }
}

double DifferenceEnergy(int i, int n) {
  const double twoPi = 6.283185307179586476925;
  return 2.0 - 2.0 * std::cos(twoPi * i / n);
}

void GradientRow(const double* across, double down, float* gradient, int columns) {
  for (int c = 0; c < columns; ++c) gradient[c] = static_cast<float>(across[c] + down);
}

void GradientSpectrum(int fftWidth, int fftHeight, float* gradient) {
  const int columns = fftWidth / 2 + 1;
  std::vector<double> across(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) across[c] = DifferenceEnergy(c, fftWidth);
  for (int r = 0; r < fftHeight; ++r) {
    GradientRow(across.data(), DifferenceEnergy(r, fftHeight),
                gradient + static_cast<size_t>(r) * columns, columns);
  }
}

}  // namespace velmo
