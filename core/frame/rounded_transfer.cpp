/*
 * Moves a channel between sample memory and a float buffer, scaling on the way and summing the
 * samples during the load. Rows whose samples are adjacent pass through a 256-sample local array
 * in simple loops; other steps go sample by sample, with the same arithmetic. Byte stores with
 * step 1 take an SSE2 path first and leave the end of each row to the general rounding store, so
 * both must round and clamp alike. Float stores only scale.
 */
#include "core/frame/rounded_transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo::transfer {

namespace {

// The copy makes the read valid at any address, since a channel's samples need not be aligned for
// Sample.
template <typename Sample>
Sample Read(const uint8_t* p) {
  Sample v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Integer samples are summed exactly in integers, floats in double precision.
template <typename Sample>
using SumOf = std::conditional_t<std::is_floating_point_v<Sample>, double, uint64_t>;

}  // namespace

// The sum is gathered unscaled and multiplied once at the end, so for integers the rounding of the
// scaled floats in the buffer never enters it.
template <typename Sample>
double LoadScaledRows(const ChannelRef& source, int width, int height, float scale,
                      float* buffer, std::ptrdiff_t pitch) {
  SumOf<Sample> sum = 0;
  for (int r = 0; r < height; ++r) {
    const uint8_t* const in = source.data + r * source.pitch;
    float* const out = buffer + r * pitch;
    if (source.step == static_cast<int>(sizeof(Sample))) {
      // Contiguous samples: a loop the compiler vectorises.
      Sample row[256];
      // A row is taken in blocks of at most 256: width 600 gives 256, 256 and 88.
      for (int c0 = 0; c0 < width; c0 += 256) {
        const int n = std::min(256, width - c0);
        std::memcpy(row, in + static_cast<ptrdiff_t>(c0) * sizeof(Sample), n * sizeof(Sample));
        if constexpr (std::is_floating_point_v<Sample>) {
          for (int c = 0; c < n; ++c) sum += row[c];
        } else {
          // 256 samples of up to 16 bits sum exactly in 32 bits, which vectorise.
          uint32_t chunk = 0;
          // The worst case is 256 * 65535 = 16776960, far below 2^32. A larger block or a wider
          // integer Sample would need this bound checked again.
          for (int c = 0; c < n; ++c) chunk += row[c];
          sum += chunk;
        }
        for (int c = 0; c < n; ++c) out[c0 + c] = static_cast<float>(row[c]) * scale;
      }
    } else {
      for (int c = 0; c < width; ++c) {
        const Sample v = Read<Sample>(in + static_cast<ptrdiff_t>(c) * source.step);
        sum += v;
        out[c] = static_cast<float>(v) * scale;
      }
    }
  }
  return static_cast<double>(sum) * scale;
}

template <typename Sample>
void StoreRoundedRows(const float* buffer, int fftWidth, int width, int height, float scale,
                      float top, const MutableChannelRef& destination) {
  // Adding and subtracting 1.5 * 2^23 rounds any float in 0..2^22 to an integer, to nearest.
  const float rounder = 12582912.0f;
  // The clamp has to come before the rounding, which holds only for 0..2^22, so top must not
  // exceed that. Floats between 2^23 and 2^24 are spaced 1 apart, so the addition itself drops the
  // fraction: 2.5 becomes 12582914 and gives 2, 3.5 becomes 12582916 and gives 4. A build that
  // lets the compiler reassociate float arithmetic could cancel the pair and leave plain
  // truncation.
  auto convert = [&](float v) {
    v *= scale;
    const float low = v > 0.0f ? v : 0.0f;  // NaN too
    const float clamped = low < top ? low : top;
    // Through int32 so that the conversion vectorises.
    return static_cast<Sample>(static_cast<int32_t>((clamped + rounder) - rounder));
  };
  for (int r = 0; r < height; ++r) {
    const float* const in = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    uint8_t* const out = destination.data + r * destination.pitch;
    if (destination.step == static_cast<int>(sizeof(Sample))) {
      // Contiguous samples: a loop the compiler vectorises.
      Sample row[256];
      for (int c0 = 0; c0 < width; c0 += 256) {
        const int n = std::min(256, width - c0);
        for (int c = 0; c < n; ++c) row[c] = convert(in[c0 + c]);
        std::memcpy(out + static_cast<ptrdiff_t>(c0) * sizeof(Sample), row, n * sizeof(Sample));
      }
    } else {
      for (int c = 0; c < width; ++c) {
        const Sample sample = convert(in[c]);
        // Copies just the bytes of this sample, so the other channels of an interleaved pixel keep
        // their values.
        std::memcpy(out + static_cast<ptrdiff_t>(c) * destination.step, &sample, sizeof sample);
      }
    }
  }
}

// The template bodies live in this file, so other files can link only to the types instantiated
// here; a new Sample type needs its own line. The uint8_t store is instantiated by its use in
// StoreRoundedBytes.
template double LoadScaledRows<uint8_t>(const ChannelRef&, int, int, float, float*, ptrdiff_t);
template double LoadScaledRows<uint16_t>(const ChannelRef&, int, int, float, float*, ptrdiff_t);
template double LoadScaledRows<float>(const ChannelRef&, int, int, float, float*, ptrdiff_t);
template void StoreRoundedRows<uint16_t>(const float*, int, int, int, float, float,
                                         const MutableChannelRef&);

namespace {

#if defined(__SSE2__)
// The first width - width % 16 samples of a contiguous 8-bit row, 16 per step: the conversion
// rounds to nearest in the default rounding mode and the packs saturate to 0..255. The minimum
// is taken with 255 first so that NaN stays NaN, converts to INT_MIN and saturates to 0.
int StoreBytes(const float* in, float scale, uint8_t* out, int width) {
  const __m128 factor = _mm_set1_ps(scale);
  const __m128 top = _mm_set1_ps(255.0f);
  auto convert = [&](const float* p) {
    // The upper limit is applied before the conversion because a float beyond the int32 range
    // converts to INT_MIN: 3e9 would otherwise end as 0 instead of 255. Negative values need no
    // such step, as the unsigned pack turns them into 0.
    return _mm_cvtps_epi32(_mm_min_ps(top, _mm_mul_ps(_mm_loadu_ps(p), factor)));
  };
  int c = 0;
  for (; c + 16 <= width; c += 16) {
    const __m128i low = _mm_packs_epi32(convert(in + c), convert(in + c + 4));
    const __m128i high = _mm_packs_epi32(convert(in + c + 8), convert(in + c + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(low, high));
  }
  // The count tells the caller where to resume; it is 0 for rows shorter than 16.
  return c;
}
#endif

}  // namespace

void StoreRoundedBytes(const float* buffer, int fftWidth, int width, int height, float scale,
                       const MutableChannelRef& destination) {
#if defined(__SSE2__)
  if (destination.step == 1) {
    for (int r = 0; r < height; ++r) {
      const float* const in = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
      uint8_t* const out = destination.data + r * destination.pitch;
      const int done = StoreBytes(in, scale, out, width);
      // Finishes the row with the same scale and limit: at width 37, StoreBytes writes 32 samples
      // and this call the last 5. With height 1 neither fftWidth nor the pitch moves the pointers,
      // and a remaining width of 0 writes nothing.
      StoreRoundedRows<uint8_t>(in + done, fftWidth, width - done, 1, scale, 255.0f,
                                {out + done, destination.pitch, 1});
    }
    return;
  }
#endif
  StoreRoundedRows<uint8_t>(buffer, fftWidth, width, height, scale, 255.0f, destination);
}

// There is no clamp or rounding to integers here, so negative values, values above the nominal
// range, infinities and NaN reach the destination.
void StoreScaledFloats(const float* buffer, int fftWidth, int width, int height, float scale,
                       const MutableChannelRef& destination) {
  for (int r = 0; r < height; ++r) {
    const float* const in = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    uint8_t* const out = destination.data + r * destination.pitch;
    for (int c = 0; c < width; ++c) {
      const float v = in[c] * scale;
      std::memcpy(out + static_cast<ptrdiff_t>(c) * destination.step, &v, sizeof v);
    }
  }
}

}  // namespace velmo::transfer
