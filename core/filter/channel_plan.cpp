#include "core/filter/channel_plan.h"

#include "core/filter/sample_transfer.h"

namespace velmo {

ChannelPlan PlanChannels(const PictureFormat& format, PackedRgbRows rows, bool chroma) {
  ChannelPlan plan;
  const int bytes = SampleBytes(format.sample);
  plan.sampleBytes = bytes;
  auto filter = [&](int plane, int offset, int step, bool isChroma = false) {
    plan.filtered[plan.filteredCount++] = {plane, offset, step, isChroma};
  };
  auto copy = [&](int plane) { plan.copied[plan.copiedCount++] = plane; };
  if (format.packed && format.family == ColorFamily::Yuv) {
    // Y0 U Y1 V: the luma every other sample, each chroma every fourth.
    copy(0);
    filter(0, 0, 2 * bytes);
    if (chroma) {
      filter(0, bytes, 4 * bytes, true);
      filter(0, 3 * bytes, 4 * bytes, true);
    }
  } else if (format.packed) {
    const int pixelBytes = (format.alpha ? 4 : 3) * bytes;
    for (int i = 0; i < 3; ++i) filter(0, i * bytes, pixelBytes);
    plan.copiesPackedAlpha = format.alpha;
    plan.alpha = {0, 3 * bytes, pixelBytes};
    plan.bottomUp = rows == PackedRgbRows::BottomUp;
  } else {
    filter(0, 0, bytes);
    for (int plane : {1, 2}) {
      if (format.family == ColorFamily::Rgb) {
        filter(plane, 0, bytes);
      } else if (format.family == ColorFamily::Yuv && chroma) {
        filter(plane, 0, bytes, true);
      } else if (format.family == ColorFamily::Yuv) {
        copy(plane);
      }
    }
    if (format.alpha) copy(kAlphaPlane);
  }
  return plan;
}

ChromaGeometry ChromaOf(const PictureFormat& format, int width, int height) {
  if (format.family != ColorFamily::Yuv) return {};
  auto divided = [](int side, int shift) {
    return static_cast<int>((static_cast<long long>(side) + (1LL << shift) - 1) >> shift);
  };
  return {divided(width, format.subsamplingWidth), divided(height, format.subsamplingHeight),
          format.subsamplingWidth, format.subsamplingHeight};
}

}  // namespace velmo
