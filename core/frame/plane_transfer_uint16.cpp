// LoadPlaneUInt16 and StorePlaneUInt16 (frame/plane_transfer.h). With SSE2, the samples of a
// plane (step 2) go eight per vector; other steps (a channel of packed 16-bit RGB) go sample by
// sample.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/frame/plane_transfer.h"
#include "core/frame/transfer_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace velmo {
#endif

namespace {

using velmo::transfer::FillTransformRows;
using velmo::transfer::IntegerLoadScale;
using velmo::transfer::IntegerStoreScale;

inline uint16_t ReadSample(const uint8_t* at) {
  uint16_t sample;
  std::memcpy(&sample, at, sizeof sample);
  return sample;
}

void LoadRow(const uint8_t* __restrict in, ptrdiff_t step, float scale, float* __restrict out,
             int width) {
  int c = 0;
#if defined(__SSE2__)
  if (step == 2) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 factor = _mm_set1_ps(scale);
    for (; c + 8 <= width; c += 8) {
      const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * c));
      _mm_storeu_ps(out + c,
                    _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), factor));
      _mm_storeu_ps(out + c + 4,
                    _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)), factor));
    }
  }
#endif
  for (; c < width; ++c) out[c] = static_cast<float>(ReadSample(in + c * step)) * scale;
}

// Scaled, clamped to [0, top] and rounded: a NaN fails the first comparison and becomes 0;
// below 2^23 adding 0.5 is exact, so truncating rounds halves up in every rounding mode.
inline uint16_t RoundedSample(float v, float top) {
  if (!(v > 0.0f)) return 0;
  return static_cast<uint16_t>(static_cast<int32_t>((v < top ? v : top) + 0.5f));
}

void StoreRow(const float* __restrict in, int width, uint8_t* __restrict out, ptrdiff_t step,
              float scale, float top) {
  int c = 0;
#if defined(__SSE2__)
  if (step == 2) {
    const __m128 factor = _mm_set1_ps(scale);
    const __m128 zero = _mm_setzero_ps();
    const __m128 high = _mm_set1_ps(top);
    const __m128 half = _mm_set1_ps(0.5f);
    // SSE2 packs 32-bit words to 16 bits with signed saturation only: the values, in
    // [0, 65535], are moved down by 32768 before the pack and back up after it.
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i bias16 = _mm_set1_epi16(static_cast<int16_t>(-32768));
    for (; c + 8 <= width; c += 8) {
      __m128i words[2];
      for (int i = 0; i < 2; ++i) {
        // max and min return their second operand when the first is NaN: NaN gives 0.
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(in + c + 4 * i), factor);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(v, zero), high);
        words[i] = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(clamped, half)), bias32);
      }
      const __m128i packed = _mm_add_epi16(_mm_packs_epi32(words[0], words[1]), bias16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * c), packed);
    }
  }
#endif
  for (; c < width; ++c) {
    const uint16_t sample = RoundedSample(in[c] * scale, top);
    std::memcpy(out + c * step, &sample, sizeof sample);
  }
}

}  // namespace

void LoadPlaneUInt16(const uint8_t* source, int step, int bits, float* destination,
                     int sourcePitch, int width, int height, int fftWidth, int fftHeight) {
  const float scale = IntegerLoadScale(bits);
  FillTransformRows(destination, width, height, fftWidth, fftHeight, [&](int r, float* out) {
    LoadRow(source + static_cast<ptrdiff_t>(r) * sourcePitch, step, scale, out, width);
  });
}

void StorePlaneUInt16(int height, int fftWidth, const float* source, int width,
                      uint8_t* destination, int destinationPitch, int step, int bits) {
  const float scale = IntegerStoreScale(bits);
  const float top = static_cast<float>((1 << bits) - 1);
  for (int r = 0; r < height; ++r) {
    StoreRow(source + static_cast<ptrdiff_t>(r) * fftWidth, width,
             destination + static_cast<ptrdiff_t>(r) * destinationPitch, step, scale, top);
  }
}

}  // namespace velmo
