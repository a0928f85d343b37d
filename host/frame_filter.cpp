#include "host/frame_filter.h"

#include "host/frame_properties.h"

#include <cstddef>
#include <initializer_list>

namespace {

using velmo::ChannelRef;
using velmo::ColorFamily;
using velmo::MutableChannelRef;
using velmo::PictureFormat;
using velmo::SampleType;

int BytesPerSample(SampleType type) {
  switch (type) {
    case SampleType::UInt8: return 1;
    case SampleType::UInt16: return 2;
    case SampleType::Float32: return 4;
  }
  return 1;
}

void CopyPlane(const PVideoFrame& source, PVideoFrame& destination, int plane,
               IScriptEnvironment* env) {
  env->BitBlt(destination->GetWritePtr(plane), destination->GetPitch(plane),
              source->GetReadPtr(plane), source->GetPitch(plane), source->GetRowSize(plane),
              source->GetHeight(plane));
}

// Copies the sampleBytes bytes at offset of every pixel of pixelBytes bytes.
void CopyPixelPart(const BYTE* source, int sourcePitch, BYTE* destination, int destinationPitch,
                   int width, int height, int pixelBytes, int offset, int sampleBytes) {
  for (int r = 0; r < height; ++r) {
    const BYTE* s = source + static_cast<std::ptrdiff_t>(r) * sourcePitch + offset;
    BYTE* d = destination + static_cast<std::ptrdiff_t>(r) * destinationPitch + offset;
    for (int c = 0; c < width; ++c) {
      for (int b = 0; b < sampleBytes; ++b) d[c * pixelBytes + b] = s[c * pixelBytes + b];
    }
  }
}

}  // namespace

PVideoFrame FilterFrame(const PVideoFrame& source, const VideoInfo& vi,
                        const PictureFormat& format, const velmo::ChannelFilter& filter,
                        IScriptEnvironment* env) {
  // The first plane's write pointer is taken while this is the frame's only handle.
  PVideoFrame destination = NewFrameLike(env, vi, source);
  const int bytes = BytesPerSample(format.sample.type);
  // The new frame is this call's alone and its channels are filtered one after another, so
  // each call may rewrite the bytes of the others it passes over.
  auto filterPlane = [&](int plane, int offset, int step) {
    filter.Filter(ChannelRef{source->GetReadPtr(plane) + offset, source->GetPitch(plane), step},
                  MutableChannelRef{destination->GetWritePtr(plane) + offset,
                                    destination->GetPitch(plane), step, true},
                  format.sample);
  };

  if (format.packed && format.family == ColorFamily::Yuv) {
    // Copied first so that the chroma samples keep their values while the luma samples, every
    // other one, are overwritten by the filtered channel.
    CopyPlane(source, destination, 0, env);
    filterPlane(0, 0, 2 * bytes);
  } else if (format.packed) {
    const int pixelBytes = (format.alpha ? 4 : 3) * bytes;
    for (int i = 0; i < 3; ++i) filterPlane(0, i * bytes, pixelBytes);
    if (format.alpha) {
      CopyPixelPart(source->GetReadPtr(), source->GetPitch(), destination->GetWritePtr(),
                    destination->GetPitch(), vi.width, vi.height, pixelBytes, 3 * bytes, bytes);
    }
  } else {
    // Planar: the first plane is overwritten whole by its filtered channel, so it is not
    // copied. RGB's three planes are all colour channels; YUV's second and third are chroma.
    filterPlane(0, 0, bytes);
    for (int plane : {PLANAR_U, PLANAR_V}) {
      if (format.family == ColorFamily::Rgb) {
        filterPlane(plane, 0, bytes);
      } else if (format.family == ColorFamily::Yuv) {
        CopyPlane(source, destination, plane, env);
      }
    }
    if (format.alpha) CopyPlane(source, destination, PLANAR_A, env);
  }
  return destination;
}
