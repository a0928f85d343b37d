#include "avisynth_c/frame_filter.h"

#include <cstddef>
#include <memory>

#include "core/filter/filter_error.h"

namespace {

using velmo::ChannelRef;
using velmo::ColorFamily;
using velmo::MutableChannelRef;
using velmo::SampleType;

int BytesPerSample(SampleType type) {
  switch (type) {
    case SampleType::UInt8: return 1;
    case SampleType::UInt16: return 2;
    case SampleType::Float32: return 4;
  }
  return 1;
}

// A frame reference released when the holder goes, unless handed on.
struct FrameRelease {
  const HostFunctions* host;
  void operator()(AVS_VideoFrame* frame) const { host->avs_release_video_frame(frame); }
};
using FrameRef = std::unique_ptr<AVS_VideoFrame, FrameRelease>;

}  // namespace

AVS_VideoFrame* FilterFrame(const HostFunctions& host, AVS_ScriptEnvironment* env,
                            const AVS_VideoFrame* source, const AVS_VideoInfo& vi,
                            const velmo::PictureFormat& format,
                            const velmo::ChannelFilter& filter, bool keepProperties,
                            const char* functionName) {
  FrameRef destination(keepProperties ? host.avs_new_video_frame_p(env, &vi, source)
                                      : host.avs_new_video_frame_a(env, &vi, 64),
                       FrameRelease{&host});
  if (!destination) {
    const char* reason = host.avs_get_error(env);
    velmo::ThrowFilterError("%s: the frame server made no frame: %s", functionName,
                            reason != nullptr ? reason : "no reason given");
  }
  AVS_VideoFrame* d = destination.get();
  // The first plane's write pointer first: the host answers it only while the frame is
  // writable, and asking for it is what makes the other planes' pointers usable.
  BYTE* first = host.avs_get_write_ptr_p(d, AVS_DEFAULT_PLANE);
  if (first == nullptr)
    velmo::ThrowFilterError("%s: the frame server made a frame that is not writable",
                            functionName);
  const int bytes = BytesPerSample(format.sample.type);
  auto copyPlane = [&](int plane) {
    host.avs_bit_blt(env, host.avs_get_write_ptr_p(d, plane), host.avs_get_pitch_p(d, plane),
                     host.avs_get_read_ptr_p(source, plane), host.avs_get_pitch_p(source, plane),
                     host.avs_get_row_size_p(source, plane), host.avs_get_height_p(source, plane));
  };
  // The new frame is this call's alone and its channels are filtered one after another, so
  // each call may rewrite the bytes of the others it passes over.
  auto filterPlane = [&](int plane, int offset, int step) {
    filter.Filter(ChannelRef{host.avs_get_read_ptr_p(source, plane) + offset,
                             host.avs_get_pitch_p(source, plane), step},
                  MutableChannelRef{host.avs_get_write_ptr_p(d, plane) + offset,
                                    host.avs_get_pitch_p(d, plane), step, true},
                  format.sample);
  };

  if (format.packed && format.family == ColorFamily::Yuv) {
    // Copied first so that the chroma samples keep their values while the luma samples, every
    // other one, are overwritten by the filtered channel.
    copyPlane(AVS_DEFAULT_PLANE);
    filterPlane(AVS_DEFAULT_PLANE, 0, 2 * bytes);
  } else if (format.packed) {
    const int pixelBytes = (format.alpha ? 4 : 3) * bytes;
    for (int i = 0; i < 3; ++i) filterPlane(AVS_DEFAULT_PLANE, i * bytes, pixelBytes);
    if (format.alpha) {
      const BYTE* s = host.avs_get_read_ptr_p(source, AVS_DEFAULT_PLANE);
      const int sourcePitch = host.avs_get_pitch_p(source, AVS_DEFAULT_PLANE);
      const int destinationPitch = host.avs_get_pitch_p(d, AVS_DEFAULT_PLANE);
      for (int r = 0; r < vi.height; ++r) {
        const BYTE* sr = s + static_cast<std::ptrdiff_t>(r) * sourcePitch + 3 * bytes;
        BYTE* dr = first + static_cast<std::ptrdiff_t>(r) * destinationPitch + 3 * bytes;
        for (int c = 0; c < vi.width; ++c)
          for (int b = 0; b < bytes; ++b) dr[c * pixelBytes + b] = sr[c * pixelBytes + b];
      }
    }
  } else {
    // Planar: the first plane is overwritten whole by its filtered channel, so it is not
    // copied. RGB's three planes are all colour channels; YUV's second and third are chroma.
    filterPlane(AVS_DEFAULT_PLANE, 0, bytes);
    for (int plane : {AVS_PLANAR_U, AVS_PLANAR_V}) {
      if (format.family == ColorFamily::Rgb) {
        filterPlane(plane, 0, bytes);
      } else if (format.family == ColorFamily::Yuv) {
        copyPlane(plane);
      }
    }
    if (format.alpha) copyPlane(AVS_PLANAR_A);
  }
  return destination.release();
}
