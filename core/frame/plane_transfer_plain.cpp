/*
 * Plain loops that handle one element at a time: a load that fills a float buffer and zeroes it
 * outside the picture, a per-bin product, and a store that cuts floats to bytes. Load and store
 * both index the buffer as r * fftWidth + c, so a round trip needs the same fftWidth in both.
 */
#include "core/frame/plane_transfer_plain.h"

#include <cmath>
#include <cstddef>

void LoadPlanePlain(const uint8_t* source, int step, float* destination, int sourcePitch,
                    int width, int height, int fftWidth, int fftHeight) {
  for (int r = 0; r < fftHeight; ++r) {
    for (int c = 0; c < fftWidth; ++c) {
      float value = 0.0f;
      if (r < height && c < width) {
        value = source[static_cast<ptrdiff_t>(r) * sourcePitch + static_cast<ptrdiff_t>(c) * step];
      }
      destination[static_cast<ptrdiff_t>(r) * fftWidth + c] = value;
    }
  }
}

void MultiplySpectrumPlain(int spectrumWidth, float* spectrum, const float* response,
                           int fftHeight) {
  const ptrdiff_t bins = static_cast<ptrdiff_t>(spectrumWidth) * fftHeight;
  for (ptrdiff_t k = 0; k < bins; ++k) {
    // Bin k is two adjacent floats and both take response[k], so spectrum holds twice as many
    // floats as response.
    spectrum[2 * k] = spectrum[2 * k] * response[k];
    spectrum[2 * k + 1] = spectrum[2 * k + 1] * response[k];
  }
}

void StorePlanePlain(int height, int fftWidth, const float* source, int width,
                     uint8_t* destination, int destinationPitch, int step) {
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const float v = source[static_cast<ptrdiff_t>(r) * fftWidth + c];
      uint8_t byte = 0;
      // NaN fails both comparisons and has to be caught before the cast, which is undefined for
      // it. 254.9 gives 254, and 255.0 reaches the last branch and stays 255.
      if (v < 0.0f) {
        byte = 0;
      } else if (v > 255.0f) {
        byte = 255;
      } else if (std::isnan(v)) {
        byte = 0;
      } else {
        byte = static_cast<uint8_t>(std::trunc(v));
      }
      destination[static_cast<ptrdiff_t>(r) * destinationPitch +
                  static_cast<ptrdiff_t>(c) * step] = byte;
    }
  }
}
