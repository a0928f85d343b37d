#pragma once
// The one layer through which every filter moves a channel of any sample type in and out of its
// float buffers, in the range of 8-bit samples: an integer sample of `bits` bits counts
// value * 255 / (2^bits - 1), a float sample value * 255. A response, or a level such as a noise
// estimate in 8-bit units, then means the same at every depth. A new sample type is one more
// case of the switch in filter/sample_transfer.cpp and its loads and stores.

#include <cstddef>

#include "core/cpu_level.h"
#include "core/fft/fused_transform.h"
#include "core/filter/channel_filter.h"

namespace velmo {

// Bytes of one sample of format: 1, 2 or 4. format must pass CheckSampleFormat.
int SampleBytes(SampleFormat format);

// Throws FilterError unless format is one the layer carries: UInt8 of 8 bits, UInt16 of 9 to 16
// bits, Float32 of 32 bits.
void CheckSampleFormat(SampleFormat format);

// The loads and stores of one sample format, in the forms of one CPU level. Cheap to make: a
// filter makes one per call, from the call's format and the level it was built for.
class SampleTransfer {
 public:
  // Throws FilterError unless format passes CheckSampleFormat.
  SampleTransfer(SampleFormat format, CpuLevel level);

  SampleFormat format() const { return format_; }

  // ZvRestore and ZvBlur. The width x height samples of source, in 8-bit levels, into the
  // top-left of a buffer of fftHeight rows of fftWidth floats, +0.0 everywhere else.
  void Load(const ChannelRef& source, int width, int height, float* destination, int fftWidth,
            int fftHeight) const;

  // The top-left width x height floats of a buffer with rows of fftWidth floats, read as 8-bit
  // levels, back into the samples of destination: 8-bit truncated, 9 to 16 bits rounded halves
  // up, both clamped to their range (NaN as 0), floats as computed. An exclusive destination
  // may be written in whole vectors (see BytePlaneKernels::storePlaneExclusive).
  void Store(const float* source, int fftWidth, int width, int height,
             const MutableChannelRef& destination) const;

  // ZvDeblur. Writes sample (r, c), in 8-bit levels times units, to buffer[r * pitch + c] for
  // the width x height picture (nothing else); returns the sum of the values written.
  double LoadScaled(const ChannelRef& source, int width, int height, float units, float* buffer,
                    std::ptrdiff_t pitch) const;

  // Writes buffer[r * fftWidth + c] * toLevels, read as 8-bit levels, to sample (r, c):
  // integer types rounded to nearest (ties to even, as lrintf in the default rounding mode)
  // and clamped to their range, NaN as 0; floats as computed. Writes no other byte.
  void StoreRounded(const float* buffer, int fftWidth, int width, int height, float toLevels,
                    const MutableChannelRef& destination) const;

  // The noise sigma of the channel in 8-bit levels (see EstimateNoise), the same for a picture
  // stored at any depth.
  double EstimateNoise(const ChannelRef& source, int width, int height) const;

  // Whether the samples are integers (which carry no NaN).
  bool integer() const;

  // The forms of one sample type; bits is the format's.
  struct Kernels {
    int bytes;
    bool integer;
    void (*load)(const ChannelRef& source, int bits, int width, int height, float* destination,
                 int fftWidth, int fftHeight);
    void (*store)(const float* source, int fftWidth, int width, int height,
                  const MutableChannelRef& destination, int bits);
    double (*loadScaled)(const ChannelRef& source, int bits, int width, int height, float units,
                         float* buffer, std::ptrdiff_t pitch);
    void (*storeRounded)(const float* buffer, int fftWidth, int width, int height,
                         float toLevels, const MutableChannelRef& destination, int bits);
    double (*estimateNoise)(const ChannelRef& source, int bits, int width, int height);
  };

 private:
  SampleFormat format_;
  const Kernels* kernels_;
};

// In debug builds, stops the program when one of the first width floats of the height rows
// (row r at rows + r * stride) is NaN and transfer's samples are integers: integer samples
// carry no NaN in, so one in the result is a fault of the solver. Does nothing in release
// builds.
void AssertSolvedRows(const float* rows, std::ptrdiff_t stride, int width, int height,
                      const SampleTransfer& transfer);

// A source and a destination channel of width samples per row, as the rows the fused transform
// loads and stores through transfer's Load and Store. The channels and transfer are borrowed.
class ChannelRows : public PictureRows {
 public:
  ChannelRows(const ChannelRef& source, const MutableChannelRef& destination,
              const SampleTransfer& transfer, int width)
      : source_(source), destination_(destination), transfer_(transfer), width_(width) {}

  void Load(int first, int count, float* rows, int stride) override;
  void Store(int first, int count, const float* rows, int stride) override;

 private:
  ChannelRef source_;
  MutableChannelRef destination_;
  const SampleTransfer& transfer_;
  int width_;
};

}  // namespace velmo
