#include "core/design/response_design.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velmo {

void SpectrumMagnitudes(float* spectrum, int bins) {
  for (ptrdiff_t k = 0; k < bins; ++k) {
    const double re = spectrum[2 * k];
    const double im = spectrum[2 * k + 1];
    spectrum[2 * k] = std::sqrt(static_cast<float>(re * re + im * im));
  }
}

void RegularizedInverse(const float* spectrum, int spectrumWidth, int fftHeight, float wn,
                        float scale, float* response) {
  const ptrdiff_t bins = static_cast<ptrdiff_t>(spectrumWidth) * fftHeight;
  float largest = spectrum[0];
  for (ptrdiff_t k = 1; k < bins; ++k) {
    if (spectrum[2 * k] > largest) largest = spectrum[2 * k];
  }
  const float offset = static_cast<float>(static_cast<double>(wn) * largest);
  const float gain =
      static_cast<float>((1.0 + wn) * scale / static_cast<double>(bins) / (1.0 - wn));
  for (ptrdiff_t k = 0; k < bins; ++k) {
    response[k] = static_cast<float>(static_cast<double>(gain) /
                                     (static_cast<double>(spectrum[2 * k]) + offset));
  }
}

void CentreResponse(const float* response, float* spectrum, int spectrumWidth, int fftHeight) {
  for (int r = 0; r < fftHeight; ++r) {
    for (int c = 0; c < spectrumWidth; ++c) {
      const ptrdiff_t k = static_cast<ptrdiff_t>(r) * spectrumWidth + c;
      // A sign that alternates with row and column shifts the kernel by half the transform
      // in both directions.
      spectrum[2 * k] = (r + c) % 2 == 0 ? response[k] : -response[k];
      spectrum[2 * k + 1] = 0.0f;
    }
  }
}

void TaperKernel(float* buffer, int pitch, int columns, int rows, int radius) {
  const int centreRow = rows / 2;
  const int centreColumn = columns / 2;
  const int64_t limit = static_cast<int64_t>(radius) * radius;
  for (int r = 0; r < rows; ++r) {
    float* row = buffer + static_cast<ptrdiff_t>(r) * pitch;
    const int64_t dy = r - centreRow;
    for (int c = 0; c < columns; ++c) {
      const int64_t dx = c - centreColumn;
      const int64_t d2 = dy * dy + dx * dx;
      if (d2 > limit) {
        row[c] *= 0.0f;
        continue;
      }
      // 3.1416 rather than pi, and 0.54 on the cosine: the window's own constants.
      const float d = std::sqrt(static_cast<float>(d2));
      const float factor =
          static_cast<float>(0.46 + 0.54 * std::cos(static_cast<double>(d) * 3.1416 / radius));
      row[c] = static_cast<float>(static_cast<double>(row[c]) * factor);
    }
  }
}

void ScaleMagnitudes(int fftWidth, int fftHeight, float* response, const float* spectrum) {
  const int64_t samples = static_cast<int64_t>(fftWidth) * fftHeight;
  const float reciprocal = static_cast<float>(1.0 / static_cast<double>(samples));
  const ptrdiff_t bins = static_cast<ptrdiff_t>(fftWidth / 2 + 1) * fftHeight;
  for (ptrdiff_t k = 0; k < bins; ++k) {
    response[k] = spectrum[2 * k] * reciprocal;
  }
}

}  // namespace velmo
