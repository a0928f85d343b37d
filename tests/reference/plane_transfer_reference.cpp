/*
 * Moves planes between stored samples and the float area of a transform, one sample at a time. A
 * load fills the whole fftWidth x fftHeight area, with the picture in its top left corner and
 * zeros to the right and below. The product scales a spectrum in place, and a store reads back
 * only the width x height corner, so the padding is dropped. Pitch and step count bytes, which
 * lets packed pixels and rows with slack use the same loops.
 */
#include "tests/reference/plane_transfer_reference.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/frame/transfer_rows.h"

namespace velmo {

void LoadPlaneReference(const uint8_t* source, int step, float* destination, int sourcePitch,
                        int width, int height, int fftWidth, int fftHeight) {
  for (int r = 0; r < fftHeight; ++r) {
    for (int c = 0; c < fftWidth; ++c) {
      float value = 0.0f;
      // The test comes before the read because the source is only addressed inside width x height;
      // beyond it the value stays zero.
      if (r < height && c < width) {
        value = source[static_cast<ptrdiff_t>(r) * sourcePitch + static_cast<ptrdiff_t>(c) * step];
      }
      destination[static_cast<ptrdiff_t>(r) * fftWidth + c] = value;
    }
  }
}

void MultiplySpectrumReference(int spectrumWidth, float* spectrum, const float* response,
                               int fftHeight) {
  const ptrdiff_t bins = static_cast<ptrdiff_t>(spectrumWidth) * fftHeight;
  for (ptrdiff_t k = 0; k < bins; ++k) {
    // A bin is a pair of floats, real then imaginary, so bin 3 is floats 6 and 7. The response has
    // one real factor per bin, applied to both parts.
    spectrum[2 * k] = spectrum[2 * k] * response[k];
    spectrum[2 * k + 1] = spectrum[2 * k + 1] * response[k];
  }
}

void StorePlaneReference(int height, int fftWidth, const float* source, int width,
                         uint8_t* destination, int destinationPitch, int step) {
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const float v = source[static_cast<ptrdiff_t>(r) * fftWidth + c];
      uint8_t byte = 0;
      // Out-of-range values are settled before the cast, since converting a float that the integer
      // type cannot hold is undefined. 254.9 truncates to 254, and exactly 255 reaches the last
      // branch unchanged.
      if (v < 0.0f) {
        byte = 0;
      } else if (v > 255.0f) {
        byte = 255;
      } else if (std::isnan(v)) {
        // NaN fails both comparisons above, so it needs its own branch ahead of the cast.
        byte = 0;
      } else {
        byte = static_cast<uint8_t>(std::trunc(v));
      }
      destination[static_cast<ptrdiff_t>(r) * destinationPitch +
                  static_cast<ptrdiff_t>(c) * step] = byte;
    }
  }
}

namespace {

// Byte address of sample (r, c).
inline ptrdiff_t SampleOffset(int r, int c, int pitch, int step) {
  return static_cast<ptrdiff_t>(r) * pitch + static_cast<ptrdiff_t>(c) * step;
}

}  // namespace

void LoadPlaneUInt16Reference(const uint8_t* source, int step, int bits, float* destination,
                              int sourcePitch, int width, int height, int fftWidth, int fftHeight) {
  const float scale = velmo::transfer::IntegerLoadScale(bits);
  for (int r = 0; r < fftHeight; ++r) {
    for (int c = 0; c < fftWidth; ++c) {
      float value = 0.0f;
      if (r < height && c < width) {
        uint16_t sample;
        // Copying the bytes avoids reading a uint16_t through an address that may not be aligned
        // for it.
        std::memcpy(&sample, source + SampleOffset(r, c, sourcePitch, step), sizeof sample);
        value = static_cast<float>(sample) * scale;
      }
      destination[static_cast<ptrdiff_t>(r) * fftWidth + c] = value;
    }
  }
}

void StorePlaneUInt16Reference(int height, int fftWidth, const float* source, int width,
                               uint8_t* destination, int destinationPitch, int step, int bits) {
  const float scale = velmo::transfer::IntegerStoreScale(bits);
  // The largest sample value, 1023 for 10 bits; up to 16 bits it is exact as a float.
  const float top = static_cast<float>((1 << bits) - 1);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const float v = source[static_cast<ptrdiff_t>(r) * fftWidth + c] * scale;
      uint16_t sample = 0;
      // The negated comparison also catches NaN, which then stores zero like the negatives.
      if (!(v > 0.0f)) {
        sample = 0;
      } else if (v > top) {
        sample = static_cast<uint16_t>(top);
      } else {
        // v + 0.5 is exact below 2^23, so the truncation rounds halves up.
        sample = static_cast<uint16_t>(std::trunc(v + 0.5f));
      }
      std::memcpy(destination + SampleOffset(r, c, destinationPitch, step), &sample,
                  sizeof sample);
    }
  }
}

void LoadPlaneFloat32Reference(const uint8_t* source, int step, float* destination, int sourcePitch,
                               int width, int height, int fftWidth, int fftHeight) {
  for (int r = 0; r < fftHeight; ++r) {
    for (int c = 0; c < fftWidth; ++c) {
      float value = 0.0f;
      if (r < height && c < width) {
        std::memcpy(&value, source + SampleOffset(r, c, sourcePitch, step), sizeof value);
        value *= velmo::transfer::kFloatRange;
      }
      destination[static_cast<ptrdiff_t>(r) * fftWidth + c] = value;
    }
  }
}

void StorePlaneFloat32Reference(int height, int fftWidth, const float* source, int width,
                                uint8_t* destination, int destinationPitch, int step) {
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      // Nothing is clamped or rounded to a level here: negatives, values above the range and NaN
      // are stored as the division leaves them.
      const float v = source[static_cast<ptrdiff_t>(r) * fftWidth + c] /
                      velmo::transfer::kFloatRange;
      std::memcpy(destination + SampleOffset(r, c, destinationPitch, step), &v, sizeof v);
    }
  }
}

}  // namespace velmo
