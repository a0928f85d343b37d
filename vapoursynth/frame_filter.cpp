/*
 * Makes one output frame from one source frame: a channel plan sorts the planes into filtered and
 * copied ones, the host allocates the frame accordingly, and the channel filter then writes each
 * filtered channel.
 */
#include "vapoursynth/frame_filter.h"

#include "core/filter/channel_plan.h"
#include "vapoursynth/vs_refs.h"

namespace velmo::vs {

VSFrame* FilterFrame(const VSFrame* source, const VSVideoInfo& vi, const PictureFormat& format,
                     const ChannelFilter& filter, VSCore* core, const VSAPI* vsapi) {
  const ChannelFilter* const chroma = filter.chromaFilter();
  const ChannelPlan plan =
      PlanChannels(format, PackedRgbRows::TopDown, PlanarRgbOrder::Rgb, chroma != nullptr);
  // Planes filtered get fresh storage (null); the copied ones are taken from source as they
  // are.
  const VSFrame* planeSources[3] = {nullptr, nullptr, nullptr};
  const int planeNumbers[3] = {0, 1, 2};
  for (int i = 0; i < plan.copiedCount; ++i) planeSources[plan.copied[i]] = source;
  WritableFrameRef destination(
      vsapi->newVideoFrame2(&vi.format, vi.width, vi.height, planeSources, planeNumbers, source,
                            core),
      FrameRelease{vsapi});

  for (int i = 0; i < plan.filteredCount; ++i) {
    const PlannedChannel& c = plan.filtered[i];
    // Relies on the plan listing no chroma channel when chromaFilter() gave null, which the plan
    // was told through its last argument; otherwise this would dereference null.
    const ChannelFilter& by = IsChroma(c.role) ? *chroma : filter;
    by.Filter(ChannelRef{vsapi->getReadPtr(source, c.plane) + c.offset,
                         vsapi->getStride(source, c.plane), c.step},
              MutableChannelRef{vsapi->getWritePtr(destination.get(), c.plane) + c.offset,
                                vsapi->getStride(destination.get(), c.plane), c.step},
              format.sample);
  }
  // Until here the reference owns the frame, so a filter that throws leaves none behind.
  return destination.release();
}

}  // namespace velmo::vs
