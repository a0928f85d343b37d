#pragma once
// The loads and stores ZvDeblur runs (through filter/sample_transfer.h): a load scaled by any
// factor that also sums the samples, and stores that round to nearest. Sample is uint8_t,
// uint16_t or float.

#include <cstddef>

#include "core/filter/channel_filter.h"

namespace velmo::transfer {

// Writes sample (r, c) times scale to buffer[r * pitch + c] for the width x height picture
// (nothing else); returns the sum of the samples times scale, integers summed exactly and
// floats in double precision.
template <typename Sample>
double LoadScaledRows(const ChannelRef& source, int width, int height, float scale,
                      float* buffer, std::ptrdiff_t pitch);

// Writes buffer[r * fftWidth + c] * scale to sample (r, c), clamped to 0..top, NaN as 0, and
// rounded to nearest (ties to even, as lrintf in the default rounding mode). Integer Sample.
template <typename Sample>
void StoreRoundedRows(const float* buffer, int fftWidth, int width, int height, float scale,
                      float top, const MutableChannelRef& destination);

// StoreRoundedRows<uint8_t> with top 255, the same bytes, contiguous rows 16 samples a step
// where SSE2 is available.
void StoreRoundedBytes(const float* buffer, int fftWidth, int width, int height, float scale,
                       const MutableChannelRef& destination);

// Writes buffer[r * fftWidth + c] * scale to float sample (r, c), as computed.
void StoreScaledFloats(const float* buffer, int fftWidth, int width, int height, float scale,
                       const MutableChannelRef& destination);

}  // namespace velmo::transfer
