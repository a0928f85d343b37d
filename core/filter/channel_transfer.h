#pragma once
// Loading a channel of any sample type into a transform buffer and storing it back: the load
// and store pair of frame/plane_transfer.h that the channel's sample format selects.

#include "core/fft/fused_transform.h"
#include "core/filter/channel_filter.h"

namespace velmo {

// Throws FilterError unless format is one the pairs carry: UInt8 of 8 bits, UInt16 of 9 to 16
// bits, Float32 of 32 bits.
void CheckSampleFormat(SampleFormat format);

// The width x height samples of source, in the 8-bit range, into the top-left of a buffer of
// fftHeight rows of fftWidth floats, +0.0 everywhere else (see LoadPlane). format must have
// passed CheckSampleFormat.
void LoadChannel(const ChannelRef& source, SampleFormat format, int width, int height,
                 float* destination, int fftWidth, int fftHeight);

// The top-left width x height floats of a buffer with rows of fftWidth floats back into the
// samples of destination, rounded and clamped as the sample type requires (see StorePlane, or
// StorePlaneExclusive for an exclusive destination, StorePlaneUInt16, StorePlaneFloat32).
// format must have passed CheckSampleFormat.
void StoreChannel(const float* source, int fftWidth, int width, int height,
                  const MutableChannelRef& destination, SampleFormat format);

// A source and a destination channel of width samples per row, of one sample format, as the
// rows the fused transform loads and stores through LoadChannel and StoreChannel. The channels
// are borrowed; format must have passed CheckSampleFormat.
class ChannelRows : public PictureRows {
 public:
  ChannelRows(const ChannelRef& source, const MutableChannelRef& destination,
              SampleFormat format, int width)
      : source_(source), destination_(destination), format_(format), width_(width) {}

  void Load(int first, int count, float* rows, int stride) override;
  void Store(int first, int count, const float* rows, int stride) override;

 private:
  ChannelRef source_;
  MutableChannelRef destination_;
  SampleFormat format_;
  int width_;
};

}  // namespace velmo
