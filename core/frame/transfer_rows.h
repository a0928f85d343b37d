#pragma once
// What the loads and stores of every sample type share (frame/plane_transfer.h): the scale
// between a sample type's range and the 8-bit range, and the walk over the transform buffer's
// rows with its zero margin.

#include <cstddef>
#include <cstring>

namespace velmo::transfer {

// Load and store factors of integer samples of `bits` bits: the top value 2^bits - 1 maps to
// 255 and back. Both forms of a load or store take their factor from here, so that they agree
// to the bit.
inline float IntegerLoadScale(int bits) {
  return 255.0f / static_cast<float>((1 << bits) - 1);
}
inline float IntegerStoreScale(int bits) {
  return static_cast<float>((1 << bits) - 1) / 255.0f;
}

// Float samples run from 0 to 1 where 8-bit ones run from 0 to 255.
constexpr float kFloatRange = 255.0f;

// Calls loadRow(r, out) for each picture row r < height with out = destination + r * fftWidth,
// to write that row's first width floats; zeroes the rest of each such row and, as one block,
// the rows from height to fftHeight. All bits zero is +0.0.
template <class LoadRow>
void FillTransformRows(float* destination, int width, int height, int fftWidth, int fftHeight,
                       const LoadRow& loadRow) {
  for (int r = 0; r < height; ++r) {
    float* out = destination + static_cast<ptrdiff_t>(r) * fftWidth;
    loadRow(r, out);
    std::memset(out + width, 0, sizeof(float) * static_cast<size_t>(fftWidth - width));
  }
  std::memset(destination + static_cast<ptrdiff_t>(height) * fftWidth, 0,
              sizeof(float) * static_cast<size_t>(fftHeight - height) * fftWidth);
}

}  // namespace velmo::transfer
