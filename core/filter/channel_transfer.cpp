/*
 * Picks the plane routine that matches a channel's sample type, for loading and for storing.
 * ChannelRows serves the fused transform through the same two functions, moving the channel's
 * start to a group's first row and treating the group as a small picture. Neither switch has a
 * default, so an unchecked type would move no samples.
 */
#include "core/filter/channel_transfer.h"

#include "core/filter/filter_error.h"
#include "core/frame/plane_transfer.h"

namespace velmo {

void CheckSampleFormat(SampleFormat format) {
  // Type and depth are tested as a pair: UInt16 with 8 bits is refused.
  const bool known = (format.type == SampleType::UInt8 && format.bits == 8) ||
                     (format.type == SampleType::UInt16 && format.bits >= 9 && format.bits <= 16) ||
                     (format.type == SampleType::Float32 && format.bits == 32);
  if (!known) ThrowFilterError("%d-bit samples of this type are not supported", format.bits);
}

void LoadChannel(const ChannelRef& source, SampleFormat format, int width, int height,
                 float* destination, int fftWidth, int fftHeight) {
  const int pitch = static_cast<int>(source.pitch);
  switch (format.type) {
    case SampleType::UInt8:
      LoadPlane(source.data, source.step, destination, pitch, width, height, fftWidth, fftHeight);
      break;
    case SampleType::UInt16:
      LoadPlaneUInt16(source.data, source.step, format.bits, destination, pitch, width, height,
                      fftWidth, fftHeight);
      break;
    case SampleType::Float32:
      LoadPlaneFloat32(source.data, source.step, destination, pitch, width, height, fftWidth,
                       fftHeight);
      break;
  }
}

void StoreChannel(const float* source, int fftWidth, int width, int height,
                  const MutableChannelRef& destination, SampleFormat format) {
  const int pitch = static_cast<int>(destination.pitch);
  // Only the 8-bit case looks at exclusive; the wider types store the same way with or without it.
  switch (format.type) {
    case SampleType::UInt8:
      (destination.exclusive ? StorePlaneExclusive : StorePlane)(
          height, fftWidth, source, width, destination.data, pitch, destination.step);
      break;
    case SampleType::UInt16:
      StorePlaneUInt16(height, fftWidth, source, width, destination.data, pitch,
                       destination.step, format.bits);
      break;
    case SampleType::Float32:
      StorePlaneFloat32(height, fftWidth, source, width, destination.data, pitch,
                        destination.step);
      break;
  }
}

void ChannelRows::Load(int first, int count, float* rows, int stride) {
  // The offset is signed: with pitch -1024, row 8 starts 8192 bytes before data.
  const ChannelRef part{source_.data + first * source_.pitch, source_.pitch, source_.step};
  // Passing count as the buffer height too leaves no rows below the group to clear, so later rows
  // of the workspace stay untouched.
  LoadChannel(part, format_, width_, count, rows, stride, count);
}

void ChannelRows::Store(int first, int count, const float* rows, int stride) {
  const MutableChannelRef part{destination_.data + first * destination_.pitch,
                               destination_.pitch, destination_.step, destination_.exclusive};
  StoreChannel(rows, stride, width_, count, part, format_);
}

}  // namespace velmo
