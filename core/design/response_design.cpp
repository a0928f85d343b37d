/*
 * Turns a half spectrum into filter gains: scaled magnitudes for a blur, or a regularised inverse
 * whose kernel is later centred and tapered for a restoration. SpectrumMagnitudes must run first,
 * because the search, division and scaling steps all read real parts as magnitudes. Steps that
 * take a run of bins or rows let a caller share out one spectrum, as long as the largest magnitude
 * comes from the whole of it.
 */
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

float LargestMagnitude(const float* spectrum, ptrdiff_t bins) {
  // Bin 0 is read unconditionally, so a caller has to skip an empty run.
  float largest = spectrum[0];
  for (ptrdiff_t k = 1; k < bins; ++k) {
    if (spectrum[2 * k] > largest) largest = spectrum[2 * k];
  }
  return largest;
}

// With largest = 1, wn = 0.25, scale = 1 and 100 bins, the offset is 0.25 and the gain 0.01667: a
// bin of 1 gets 0.0133, and a bin of 0 gets 0.0667, the ceiling the offset sets.
Regularization RegularizationFor(float largest, float wn, float scale, ptrdiff_t bins) {
  return {static_cast<float>(static_cast<double>(wn) * largest),
          static_cast<float>((1.0 + wn) * scale / static_cast<double>(bins) / (1.0 - wn))};
}

void InverseMagnitudes(const float* spectrum, ptrdiff_t bins, Regularization regularization,
                       float* response) {
  for (ptrdiff_t k = 0; k < bins; ++k) {
    response[k] = static_cast<float>(static_cast<double>(regularization.gain) /
                                     (static_cast<double>(spectrum[2 * k]) +
                                      regularization.offset));
  }
}

void RegularizedInverse(const float* spectrum, int spectrumWidth, int fftHeight, float wn,
                        float scale, float* response) {
  const ptrdiff_t bins = static_cast<ptrdiff_t>(spectrumWidth) * fftHeight;
  InverseMagnitudes(spectrum, bins,
                    RegularizationFor(LargestMagnitude(spectrum, bins), wn, scale, bins),
                    response);
}

void CentreBins(const float* response, float* spectrum, int row, int firstColumn,
                int columns) {
  // Parity counts from the row's first column, not the run's, so separately centred blocks agree:
  // row 1, column 16 is negated wherever its run starts.
  for (int i = 0; i < columns; ++i) {
    // A sign that alternates with row and column shifts the kernel by half the transform in
    // both directions.
    spectrum[2 * i] = (row + firstColumn + i) % 2 == 0 ? response[i] : -response[i];
    spectrum[2 * i + 1] = 0.0f;
  }
}

void CentreResponse(const float* response, float* spectrum, int spectrumWidth, int fftHeight) {
  for (int r = 0; r < fftHeight; ++r) {
    const ptrdiff_t k = static_cast<ptrdiff_t>(r) * spectrumWidth;
    CentreBins(response + k, spectrum + 2 * k, r, 0, spectrumWidth);
  }
}

void TaperKernel(float* buffer, int pitch, int columns, int rows, int radius) {
  TaperKernelRows(buffer, pitch, columns, rows, radius, 0, rows);
}

void TaperKernelRows(float* buffer, int pitch, int columns, int rows, int radius, int firstRow,
                     int lastRow) {
  const int centreRow = rows / 2;
  const int centreColumn = columns / 2;
  // Comparing integer squares keeps the edge exact: for radius 10, 100 is windowed and 101 zeroed.
  const int64_t limit = static_cast<int64_t>(radius) * radius;
  for (int r = firstRow; r < lastRow; ++r) {
    float* row = buffer + static_cast<ptrdiff_t>(r) * pitch;
    const int64_t dy = r - centreRow;
    for (int c = 0; c < columns; ++c) {
      const int64_t dx = c - centreColumn;
      const int64_t d2 = dy * dy + dx * dx;
      if (d2 > limit) {
        // Multiplying, unlike storing 0, keeps a negative sample's sign as -0 and lets a NaN
        // through.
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

float AreaReciprocal(int fftWidth, int fftHeight) {
  // Widened before multiplying, since 65536 x 65536 overflows a 32-bit int.
  const int64_t samples = static_cast<int64_t>(fftWidth) * fftHeight;
  return static_cast<float>(1.0 / static_cast<double>(samples));
}

void ScaleBins(const float* spectrum, ptrdiff_t bins, float reciprocal, float* response) {
  for (ptrdiff_t k = 0; k < bins; ++k) {
    response[k] = spectrum[2 * k] * reciprocal;
  }
}

void ScaleMagnitudes(int fftWidth, int fftHeight, float* response, const float* spectrum) {
  ScaleBins(spectrum, static_cast<ptrdiff_t>(fftWidth / 2 + 1) * fftHeight,
            AreaReciprocal(fftWidth, fftHeight), response);
}

}  // namespace velmo
