/*
 * Moves a channel between its stored samples and the float rows of a buffer, and measures its
 * noise. The public functions choose the sample type and a scale based on 255 levels for full
 * range, and templates do the work for each type. Pitches and steps of a channel count bytes,
 * while those of the buffer count floats. Loading also returns the sum of the scaled samples;
 * storing rounds and clamps integer formats but only scales float ones.
 */
#include "core/deblur/sample_transfer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/deblur/noise_weights.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {

namespace {

// The largest integer of a sample type, the one that means 255 levels.
float IntegerRange(SampleFormat format) {
  // For 10 bits this is 1023. Bits above the format's depth are not masked off anywhere here, so a
  // sample can exceed this value on loading.
  return format.type == SampleType::UInt8 ? 255.0f
                                          : static_cast<float>((1u << format.bits) - 1u);
}

template <typename Sample>
Sample Read(const uint8_t* p) {
  Sample v;
  // Copying the bytes allows for a sample at an address not aligned for its type.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Integer samples are summed exactly in integers, floats in double precision.
template <typename Sample>
using SumOf = std::conditional_t<std::is_floating_point_v<Sample>, double, uint64_t>;

// Writes each sample times scale to the buffer and returns the sum of the same values. The raw
// samples are added first and scaled once at the end, so rounding of the single products does not
// build up in the sum. Buffer elements beyond width in a row are left untouched.
template <typename Sample>
double LoadRows(const ChannelRef& source, int width, int height, float scale, float* buffer,
                std::ptrdiff_t pitch) {
  SumOf<Sample> sum = 0;
  for (int r = 0; r < height; ++r) {
    const uint8_t* const in = source.data + r * source.pitch;
    float* const out = buffer + r * pitch;
    // A step equal to the sample size means no gaps, so whole runs can be copied; interleaved
    // channels take the slower branch below.
    if (source.step == static_cast<int>(sizeof(Sample))) {
      // Contiguous samples: a loop the compiler vectorises.
      Sample row[256];
      for (int c0 = 0; c0 < width; c0 += 256) {
        const int n = std::min(256, width - c0);
        std::memcpy(row, in + static_cast<ptrdiff_t>(c0) * sizeof(Sample), n * sizeof(Sample));
        if constexpr (std::is_floating_point_v<Sample>) {
          for (int c = 0; c < n; ++c) sum += row[c];
        } else {
          // 256 samples of up to 16 bits sum exactly in 32 bits, which vectorise.
          uint32_t chunk = 0;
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

// Rounds v (already scaled to the type's integers) to nearest and clamps it to 0..top.
template <typename Sample>
void StoreRows(const float* buffer, int fftWidth, int width, int height, float scale, float top,
               const MutableChannelRef& destination) {
  // Adding and subtracting 1.5 * 2^23 rounds any float in 0..2^22 to an integer, to nearest.
  const float rounder = 12582912.0f;
  // The clamp must come before the rounding, which is exact only in a limited range, and before
  // the conversion to an integer, which is undefined for values that do not fit. Halves go to the
  // even neighbour in the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4. The addition and
  // subtraction must stay in this order; if the compiler were allowed to cancel them, the cast
  // would truncate instead.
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
        std::memcpy(out + static_cast<ptrdiff_t>(c) * destination.step, &sample, sizeof sample);
      }
    }
  }
}

#if defined(__SSE2__)
// The first width - width % 16 samples of a contiguous 8-bit row, 16 per step: the conversion
// rounds to nearest in the default rounding mode and the packs saturate to 0..255. The minimum
// is taken with 255 first so that NaN stays NaN, converts to INT_MIN and saturates to 0.
int StoreBytes(const float* in, float scale, uint8_t* out, int width) {
  const __m128 factor = _mm_set1_ps(scale);
  const __m128 top = _mm_set1_ps(255.0f);
  auto convert = [&](const float* p) {
    // Without the limit of 255, a value too large for an int would convert to INT_MIN and end up
    // as 0 instead of 255. Negative values need no limit, because the last pack turns them into 0.
    return _mm_cvtps_epi32(_mm_min_ps(top, _mm_mul_ps(_mm_loadu_ps(p), factor)));
  };
  int c = 0;
  for (; c + 16 <= width; c += 16) {
    const __m128i low = _mm_packs_epi32(convert(in + c), convert(in + c + 4));
    const __m128i high = _mm_packs_epi32(convert(in + c + 8), convert(in + c + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(low, high));
  }
  // Tells the caller where to go on: a width of 100 returns 96 and leaves 4 samples.
  return c;
}
#endif

}  // namespace

// Brings the formats to one scale, 255 * units for full range: 255 in 8 bits, 1023 in 10 bits and
// 1.0 in float all load as the same value up to rounding. Float samples are not clamped, so values
// outside their usual range and NaN pass into the buffer.
double LoadScaledChannel(const ChannelRef& source, SampleFormat format, int width, int height,
                         float units, float* buffer, std::ptrdiff_t pitch) {
  switch (format.type) {
    case SampleType::UInt8:
      return LoadRows<uint8_t>(source, width, height, units, buffer, pitch);
    case SampleType::UInt16:
      return LoadRows<uint16_t>(source, width, height, 255.0f / IntegerRange(format) * units,
                                buffer, pitch);
    case SampleType::Float32:
      break;
  }
  return LoadRows<float>(source, width, height, 255.0f * units, buffer, pitch);
}

void StoreRoundedChannel(const float* buffer, int fftWidth, int width, int height, float toLevels,
                  const MutableChannelRef& destination, SampleFormat format) {
  switch (format.type) {
    case SampleType::UInt8:
#if defined(__SSE2__)
      if (destination.step == 1) {
        for (int r = 0; r < height; ++r) {
          const float* const in = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
          uint8_t* const out = destination.data + r * destination.pitch;
          // The vector loop takes the groups of 16 and StoreRows the rest of the row, as a picture
          // one row high. Both send halves to the even neighbour and NaN to 0, so a sample does
          // not depend on which of them stores it.
          const int done = StoreBytes(in, toLevels, out, width);
          StoreRows<uint8_t>(in + done, fftWidth, width - done, 1, toLevels, 255.0f,
                             {out + done, destination.pitch, 1});
        }
        return;
      }
#endif
      StoreRows<uint8_t>(buffer, fftWidth, width, height, toLevels, 255.0f, destination);
      return;
    case SampleType::UInt16:
      // Level 100 in a 10-bit format becomes 100 * 1023 / 255 = 401.18 and is stored as 401. The
      // same range is the upper clamp, so no bit above the format's depth is set.
      StoreRows<uint16_t>(buffer, fftWidth, width, height,
                          toLevels * (IntegerRange(format) / 255.0f), IntegerRange(format),
                          destination);
      return;
    case SampleType::Float32:
      break;
  }
  // Float output is neither rounded nor clamped: values below 0 or above 1 are kept, and NaN stays
  // NaN.
  const float scale = toLevels / 255.0f;
  for (int r = 0; r < height; ++r) {
    const float* const in = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    uint8_t* const out = destination.data + r * destination.pitch;
    for (int c = 0; c < width; ++c) {
      const float v = in[c] * scale;
      std::memcpy(out + static_cast<ptrdiff_t>(c) * destination.step, &v, sizeof v);
    }
  }
}

void AssertSolvedRows(const float* rows, std::ptrdiff_t stride, int width, int height,
                      SampleFormat format) {
#ifndef NDEBUG
  // Storing to an integer format turns NaN into 0, which would hide a failed solve, so debug
  // builds stop here first. Float channels are exempt, since their own samples may be NaN. With
  // NDEBUG defined the function does nothing.
  if (format.type == SampleType::Float32) return;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) assert(!std::isnan(rows[r * stride + c]));
  }
#else
  (void)rows, (void)stride, (void)width, (void)height, (void)format;
#endif
}

// The result is in 8-bit levels for each format, so the same thresholds fit them all. The last
// argument converts a sample's unit to levels: in 10 bits it is 255 / 1023, so a difference of 4
// counts as about one level. Bytes need no conversion and take the faster routine.
double EstimateChannelNoise(const ChannelRef& source, SampleFormat format, int width,
                            int height) {
  switch (format.type) {
    case SampleType::UInt8:
      return EstimateNoiseBytes(source.data, source.pitch, source.step, width, height);
    case SampleType::UInt16:
      return EstimateNoise<uint16_t>(source.data, source.pitch, source.step, width, height,
                                     255.0 / IntegerRange(format));
    case SampleType::Float32:
      break;
  }
  return EstimateNoise<float>(source.data, source.pitch, source.step, width, height, 255.0);
}

}  // namespace velmo
