/*
 * Builds the output in one newVideoFrame2 call, where each plane is either allocated or borrowed
 * from source, then runs the channel filter over the allocated ones alone.
 */
#include "vapoursynth/frame_filter.h"

#include "vapoursynth/vs_refs.h"

namespace velmo::vs {

VSFrame* FilterFrame(const VSFrame* source, const VSVideoInfo& vi, const PictureFormat& format,
                     const ChannelFilter& filter, VSCore* core, const VSAPI* vsapi) {
  const int planes = vi.format.numPlanes;
  const bool rgb = format.family == ColorFamily::Rgb;
  // Planes filtered get fresh storage (null); the others are taken from source as they are.
  const VSFrame* planeSources[3] = {nullptr, nullptr, nullptr};
  const int planeNumbers[3] = {0, 1, 2};
  // Plane 0 stays null in every format. YUV gives {null, source, source}, RGB three nulls.
  for (int p = 1; p < planes; ++p) planeSources[p] = rgb ? nullptr : source;
  // Owned from the start, so a throwing filter does not leak the frame.
  WritableFrameRef destination(
      vsapi->newVideoFrame2(&vi.format, vi.width, vi.height, planeSources, planeNumbers, source,
                            core),
      FrameRelease{vsapi});

  const int step = vi.format.bytesPerSample;
  for (int p = 0; p < planes; ++p) {
    // Skipped before getWritePtr, which would make the host copy a shared plane.
    if (planeSources[p] != nullptr) continue;
    filter.Filter(ChannelRef{vsapi->getReadPtr(source, p), vsapi->getStride(source, p), step},
                  MutableChannelRef{vsapi->getWritePtr(destination.get(), p),
                                    vsapi->getStride(destination.get(), p), step},
                  format.sample);
  }
  return destination.release();
}

}  // namespace velmo::vs
