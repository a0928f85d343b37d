#include "frame/plane_transfer.h"

#include <cstddef>
#include <cstring>

// The row loops are instantiated for the sample steps of the colour formats (1 planar, 2 YUY2,
// 3 RGB24, 4 RGB32), so that the step is a constant the compiler vectorises with; Step 0 takes
// the step from the argument instead, for any other value.

namespace {

template <int Step>
inline void LoadRow(const uint8_t* __restrict in, ptrdiff_t step, float* __restrict out,
                    int width) {
  const ptrdiff_t s = Step != 0 ? Step : step;
  for (int c = 0; c < width; ++c) {
    out[c] = in[c * s];
  }
}

template <int Step>
void LoadRows(const uint8_t* source, int step, float* destination, int sourcePitch, int width,
              int height, int fftWidth) {
  const size_t tailBytes = sizeof(float) * static_cast<size_t>(fftWidth - width);
  for (int r = 0; r < height; ++r) {
    float* out = destination + static_cast<ptrdiff_t>(r) * fftWidth;
    LoadRow<Step>(source + static_cast<ptrdiff_t>(r) * sourcePitch, step, out, width);
    // All bits zero is +0.0.
    std::memset(out + width, 0, tailBytes);
  }
}

// A row is stored in chunks through small stack arrays, one loop per stage. In a single loop
// the compiler moves the conversion ahead of the clamp and narrows the comparison masks along
// with the values, which is several times slower; apart, each stage vectorises on its own.
constexpr int kStoreChunk = 256;

// Clamps to [0, 255] without branches: a NaN fails the first comparison and becomes 0.
inline void ClampChunk(const float* __restrict in, int count, float* __restrict out) {
  for (int c = 0; c < count; ++c) {
    const float t = in[c] > 0.0f ? in[c] : 0.0f;
    out[c] = t < 255.0f ? t : 255.0f;
  }
}

// The float-to-integer conversion truncates, whatever the rounding mode.
inline void BytesChunk(const float* __restrict in, int count, uint8_t* __restrict out) {
  for (int c = 0; c < count; ++c) {
    out[c] = static_cast<uint8_t>(static_cast<int32_t>(in[c]));
  }
}

// Shift that brings byte j, in memory order, of a word filled by memcpy to the low end.
constexpr int ByteShift(int j) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return 8 * (7 - j);
#else
  return 8 * j;
#endif
}

// Writes the bytes one by one, s apart, touching nothing between them. They are taken out of
// 64-bit words: written as a plain byte copy, the loop is vectorised into per-byte extractions
// through the stack that cost more than the stores.
inline void ScatterChunk(const uint8_t* __restrict in, int count, uint8_t* __restrict out,
                         ptrdiff_t s) {
  int c = 0;
  for (; c + 8 <= count; c += 8) {
    uint64_t word;
    std::memcpy(&word, in + c, sizeof word);
    for (int j = 0; j < 8; ++j) {
      out[(c + j) * s] = static_cast<uint8_t>(word >> ByteShift(j));
    }
  }
  for (; c < count; ++c) {
    out[c * s] = in[c];
  }
}

template <int Step>
inline void StoreRow(const float* in, int width, uint8_t* out, ptrdiff_t step) {
  const ptrdiff_t s = Step != 0 ? Step : step;
  float clamped[kStoreChunk];
  uint8_t bytes[kStoreChunk];
  for (int c = 0; c < width; c += kStoreChunk) {
    const int count = width - c < kStoreChunk ? width - c : kStoreChunk;
    ClampChunk(in + c, count, clamped);
    if (s == 1) {
      BytesChunk(clamped, count, out + c);
    } else {
      BytesChunk(clamped, count, bytes);
      ScatterChunk(bytes, count, out + c * s, s);
    }
  }
}

template <int Step>
void StoreRows(int height, int fftWidth, const float* source, int width, uint8_t* destination,
               int destinationPitch, int step) {
  for (int r = 0; r < height; ++r) {
    StoreRow<Step>(source + static_cast<ptrdiff_t>(r) * fftWidth, width,
                   destination + static_cast<ptrdiff_t>(r) * destinationPitch, step);
  }
}

inline void MultiplyBins(float* __restrict bin, const float* __restrict gain, ptrdiff_t bins) {
  for (ptrdiff_t k = 0; k < bins; ++k) {
    bin[2 * k] *= gain[k];
    bin[2 * k + 1] *= gain[k];
  }
}

}  // namespace

void LoadPlane(const uint8_t* source, int step, float* destination, int sourcePitch, int width,
               int height, int fftWidth, int fftHeight) {
  switch (step) {
    case 1: LoadRows<1>(source, step, destination, sourcePitch, width, height, fftWidth); break;
    case 2: LoadRows<2>(source, step, destination, sourcePitch, width, height, fftWidth); break;
    case 3: LoadRows<3>(source, step, destination, sourcePitch, width, height, fftWidth); break;
    case 4: LoadRows<4>(source, step, destination, sourcePitch, width, height, fftWidth); break;
    default: LoadRows<0>(source, step, destination, sourcePitch, width, height, fftWidth); break;
  }
  // The rows below the picture, as one block.
  std::memset(destination + static_cast<ptrdiff_t>(height) * fftWidth, 0,
              sizeof(float) * static_cast<size_t>(fftHeight - height) * fftWidth);
}

void MultiplySpectrum(int spectrumWidth, float* spectrum, const float* response, int fftHeight) {
  MultiplyBins(spectrum, response, static_cast<ptrdiff_t>(spectrumWidth) * fftHeight);
}

void StorePlane(int height, int fftWidth, const float* source, int width, uint8_t* destination,
                int destinationPitch, int step) {
  switch (step) {
    case 1: StoreRows<1>(height, fftWidth, source, width, destination, destinationPitch, step); break;
    case 2: StoreRows<2>(height, fftWidth, source, width, destination, destinationPitch, step); break;
    case 3: StoreRows<3>(height, fftWidth, source, width, destination, destinationPitch, step); break;
    case 4: StoreRows<4>(height, fftWidth, source, width, destination, destinationPitch, step); break;
    default: StoreRows<0>(height, fftWidth, source, width, destination, destinationPitch, step); break;
  }
}
