#include "host/frame_filter.h"

#include "core/filter/channel_plan.h"
#include "host/frame_properties.h"

namespace velmo::avs {

namespace {

// The host's plane of the plan's plane number.
int HostPlane(int plane) {
  const int planes[] = {0, PLANAR_U, PLANAR_V, PLANAR_A};
  return planes[plane];
}

void CopyPlane(const PVideoFrame& source, PVideoFrame& destination, int plane,
               IScriptEnvironment* env) {
  env->BitBlt(destination->GetWritePtr(plane), destination->GetPitch(plane),
              source->GetReadPtr(plane), source->GetPitch(plane), source->GetRowSize(plane),
              source->GetHeight(plane));
}

}  // namespace

PVideoFrame FilterFrame(const PVideoFrame& source, const VideoInfo& vi,
                        const PictureFormat& format, const ChannelFilter& filter,
                        IScriptEnvironment* env) {
  // The first plane's write pointer is taken while this is the frame's only handle.
  PVideoFrame destination = NewFrameLike(env, vi, source);
  const ChannelFilter* const chroma = filter.chromaFilter();
  const ChannelPlan plan = PlanChannels(format, PackedRgbRows::BottomUp, PlanarRgbOrder::Gbr,
                                        chroma != nullptr);
  // Copied first: YUY2's chroma samples keep their values while its luma samples, every other
  // one, are overwritten by the filtered channel.
  for (int i = 0; i < plan.copiedCount; ++i) {
    CopyPlane(source, destination, HostPlane(plan.copied[i]), env);
  }
  // The new frame is this call's alone and its channels are filtered one after another, so
  // each call may rewrite the bytes of the others it passes over.
  for (int i = 0; i < plan.filteredCount; ++i) {
    const PlannedChannel& c = plan.filtered[i];
    const int plane = HostPlane(c.plane);
    const ChannelFilter& by = IsChroma(c.role) ? *chroma : filter;
    by.Filter(
        ChannelRef{source->GetReadPtr(plane) + c.offset, source->GetPitch(plane), c.step},
        MutableChannelRef{destination->GetWritePtr(plane) + c.offset,
                          destination->GetPitch(plane), c.step, true},
        format.sample);
  }
  if (plan.copiesPackedAlpha) {
    CopyPackedAlpha(plan, source->GetReadPtr(), source->GetPitch(), destination->GetWritePtr(),
                    destination->GetPitch(), vi.width, vi.height);
  }
  return destination;
}

}  // namespace velmo::avs
