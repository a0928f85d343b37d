/*
 * Sorts the channels of a picture format into those to filter and those to copy, sizes the chroma
 * channels and carries packed alpha across. PlanChannels branches on packing and colour family and
 * records byte offsets and steps; CopyPackedAlpha later turns those into addresses. The functions
 * share no state beyond the plan, which is returned by value.
 */
#include "core/filter/channel_plan.h"

#include "core/filter/sample_transfer.h"

namespace velmo {

ChannelPlan PlanChannels(const PictureFormat& format, PackedRgbRows rows,
                         PlanarRgbOrder planarRgb, bool chroma) {
  constexpr ColorRole kBgr[3] = {ColorRole::Blue, ColorRole::Green, ColorRole::Red};
  constexpr ColorRole kGbr[3] = {ColorRole::Green, ColorRole::Blue, ColorRole::Red};
  constexpr ColorRole kRgb[3] = {ColorRole::Red, ColorRole::Green, ColorRole::Blue};
  ChannelPlan plan;
  const int bytes = SampleBytes(format.sample);
  plan.sampleBytes = bytes;
  // Appends without a bounds check: filtered and copied hold three entries each, and no path below
  // adds more than three to either. A new branch must keep to that.
  auto filter = [&](int plane, int offset, int step, ColorRole role) {
    plan.filtered[plan.filteredCount++] = {plane, offset, step, role};
  };
  auto copy = [&](int plane) { plan.copied[plan.copiedCount++] = plane; };
  if (format.packed && format.family == ColorFamily::Yuv) {
    // Y0 U Y1 V: the luma every other sample, each chroma every fourth.
    copy(0);
    // With one-byte samples, luma sits at bytes 0, 2, 4, the first chroma at 1, 5 and the second
    // at 3, 7.
    filter(0, 0, 2 * bytes, ColorRole::Luma);
    if (chroma) {
      filter(0, bytes, 4 * bytes, ColorRole::Cb);
      filter(0, 3 * bytes, 4 * bytes, ColorRole::Cr);
    }
  } else if (format.packed) {
    const int pixelBytes = (format.alpha ? 4 : 3) * bytes;
    for (int i = 0; i < 3; ++i) filter(0, i * bytes, pixelBytes, kBgr[i]);
    plan.copiesPackedAlpha = format.alpha;
    // Filled in even when the format has no alpha, so copiesPackedAlpha has to be tested before
    // this is used.
    plan.alpha = {0, 3 * bytes, pixelBytes, ColorRole::Alpha};
    plan.bottomUp = rows == PackedRgbRows::BottomUp;
  } else if (format.family == ColorFamily::Rgb) {
    const ColorRole* roles = planarRgb == PlanarRgbOrder::Gbr ? kGbr : kRgb;
    for (int plane = 0; plane < 3; ++plane) filter(plane, 0, bytes, roles[plane]);
  } else {
    filter(0, 0, bytes, ColorRole::Luma);
    if (format.family == ColorFamily::Yuv && chroma) {
      filter(1, 0, bytes, ColorRole::Cb);
      filter(2, 0, bytes, ColorRole::Cr);
    } else if (format.family == ColorFamily::Yuv) {
      copy(1);
      copy(2);
    }
  }
  // Packed alpha has no plane of its own and is left to CopyPackedAlpha.
  if (!format.packed && format.alpha) copy(kAlphaPlane);
  return plan;
}

void CopyPackedAlpha(const ChannelPlan& plan, const uint8_t* source, std::ptrdiff_t sourcePitch,
                     uint8_t* destination, std::ptrdiff_t destinationPitch, int width,
                     int height) {
  // For 16-bit samples with alpha the step is 8 and the offset 6, so the alpha of pixel 1 is bytes
  // 14 and 15 of the row.
  const int pixelBytes = plan.alpha.step;
  for (int r = 0; r < height; ++r) {
    const uint8_t* s = source + r * sourcePitch + plan.alpha.offset;
    uint8_t* d = destination + r * destinationPitch + plan.alpha.offset;
    for (int c = 0; c < width; ++c) {
      for (int b = 0; b < plan.sampleBytes; ++b) d[c * pixelBytes + b] = s[c * pixelBytes + b];
    }
  }
}

ChromaGeometry ChromaOf(const PictureFormat& format, int width, int height) {
  if (format.family != ColorFamily::Yuv) return {};
  // Adding 2^shift - 1 before the shift rounds up: side 7 at shift 1 gives 8 >> 1 = 4, and at
  // shift 0 it stays 7. The sum is formed in long long so that a side near the int limit cannot
  // overflow.
  auto divided = [](int side, int shift) {
    return static_cast<int>((static_cast<long long>(side) + (1LL << shift) - 1) >> shift);
  };
  return {divided(width, format.subsamplingWidth), divided(height, format.subsamplingHeight),
          format.subsamplingWidth, format.subsamplingHeight};
}

}  // namespace velmo
