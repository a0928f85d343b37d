#pragma once
// Moving one channel of any sample type in and out of the deblurring filter's transform
// buffer, and estimating its noise, with every type carried in the range of 8-bit samples as
// the module's other filters carry it: an integer sample of `bits` bits counts
// value * 255 / (2^bits - 1), a float sample value * 255.

#include <cstddef>
#include <cstdint>

#include "core/filter/channel_filter.h"

namespace velmo {

// Writes sample (r, c), in 8-bit levels times units, to buffer[r * pitch + c] for the
// width x height picture (nothing else); returns the sum of the values written.
double LoadScaledChannel(const ChannelRef& source, SampleFormat format, int width, int height,
                         float units, float* buffer, std::ptrdiff_t pitch);

// Writes buffer[r * fftWidth + c] * toLevels, read as 8-bit levels, to sample (r, c): integer
// types rounded to nearest (ties to even, as lrintf in the default rounding mode) and clamped
// to their range, NaN as 0; floats as computed. Writes no other byte.
void StoreRoundedChannel(const float* buffer, int fftWidth, int width, int height, float toLevels,
                  const MutableChannelRef& destination, SampleFormat format);

// In debug builds, stops the program when one of the first width floats of the height rows
// (row r at rows + r * stride) is NaN and format is an integer type: integer samples carry no
// NaN in, so one in the result is a fault of the solver. Does nothing in release builds.
void AssertSolvedRows(const float* rows, std::ptrdiff_t stride, int width, int height,
                      SampleFormat format);

// The noise sigma of the channel in 8-bit levels (see EstimateNoise), the same for a picture
// stored at any depth.
double EstimateChannelNoise(const ChannelRef& source, SampleFormat format, int width,
                            int height);

}  // namespace velmo
