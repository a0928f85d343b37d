#include "core/filter/channel_plan.h"

#include "core/filter/sample_transfer.h"

namespace velmo {

ChannelPlan PlanChannels(const PictureFormat& format, PackedRgbRows rows) {
  ChannelPlan plan;
  const int bytes = SampleBytes(format.sample);
  plan.sampleBytes = bytes;
  auto filter = [&](int plane, int offset, int step) {
    plan.filtered[plan.filteredCount++] = {plane, offset, step};
  };
  auto copy = [&](int plane) { plan.copied[plan.copiedCount++] = plane; };
  if (format.packed && format.family == ColorFamily::Yuv) {
    copy(0);
    filter(0, 0, 2 * bytes);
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
      } else if (format.family == ColorFamily::Yuv) {
        copy(plane);
      }
    }
    if (format.alpha) copy(kAlphaPlane);
  }
  return plan;
}

}  // namespace velmo
