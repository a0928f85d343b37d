#include "avisynth_c/frame_filter.h"

#include <memory>

#include "core/filter/channel_plan.h"
#include "core/filter/filter_error.h"

namespace velmo::avs_c {
namespace {

// The host's plane of the plan's plane number.
int HostPlane(int plane) {
  const int planes[] = {AVS_DEFAULT_PLANE, AVS_PLANAR_U, AVS_PLANAR_V, AVS_PLANAR_A};
  return planes[plane];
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
                            const PictureFormat& format,
                            const ChannelFilter& filter, bool keepProperties,
                            const char* functionName) {
  FrameRef destination(keepProperties ? host.avs_new_video_frame_p(env, &vi, source)
                                      : host.avs_new_video_frame_a(env, &vi, 64),
                       FrameRelease{&host});
  if (!destination) {
    const char* reason = host.avs_get_error(env);
    ThrowFilterError("%s: the frame server made no frame: %s", functionName,
                            reason != nullptr ? reason : "no reason given");
  }
  AVS_VideoFrame* d = destination.get();
  // The first plane's write pointer first: the host gives it only while the frame is writable.
  if (host.avs_get_write_ptr_p(d, AVS_DEFAULT_PLANE) == nullptr)
    ThrowFilterError("%s: the frame server made a frame that is not writable",
                            functionName);
  const ChannelFilter* const chroma = filter.chromaFilter();
  const ChannelPlan plan = PlanChannels(format, PackedRgbRows::BottomUp, PlanarRgbOrder::Gbr,
                                        chroma != nullptr);
  // Copied first: YUY2's chroma samples keep their values while its luma samples, every other
  // one, are overwritten by the filtered channel.
  for (int i = 0; i < plan.copiedCount; ++i) {
    const int plane = HostPlane(plan.copied[i]);
    host.avs_bit_blt(env, host.avs_get_write_ptr_p(d, plane), host.avs_get_pitch_p(d, plane),
                     host.avs_get_read_ptr_p(source, plane), host.avs_get_pitch_p(source, plane),
                     host.avs_get_row_size_p(source, plane), host.avs_get_height_p(source, plane));
  }
  // The new frame is this call's alone and its channels are filtered one after another, so
  // each call may rewrite the bytes of the others it passes over.
  for (int i = 0; i < plan.filteredCount; ++i) {
    const PlannedChannel& c = plan.filtered[i];
    const int plane = HostPlane(c.plane);
    const ChannelFilter& by = IsChroma(c.role) ? *chroma : filter;
    by.Filter(ChannelRef{host.avs_get_read_ptr_p(source, plane) + c.offset,
                         host.avs_get_pitch_p(source, plane), c.step},
              MutableChannelRef{host.avs_get_write_ptr_p(d, plane) + c.offset,
                                host.avs_get_pitch_p(d, plane), c.step, true},
              format.sample);
  }
  if (plan.copiesPackedAlpha) {
    CopyPackedAlpha(plan, host.avs_get_read_ptr_p(source, AVS_DEFAULT_PLANE),
                           host.avs_get_pitch_p(source, AVS_DEFAULT_PLANE),
                           host.avs_get_write_ptr_p(d, AVS_DEFAULT_PLANE),
                           host.avs_get_pitch_p(d, AVS_DEFAULT_PLANE), vi.width, vi.height);
  }
  return destination.release();
}

}  // namespace velmo::avs_c
