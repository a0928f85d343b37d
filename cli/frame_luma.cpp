#include "cli/frame_luma.h"

#include "cli/picture_format_of.h"
#include "core/filter/channel_plan.h"
#include "runtime/video_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo {
namespace {

// One sample of bytes (1, 2 or 4) bytes: 8-bit, 9- to 16-bit in the machine's order, or
// float.
float SampleAt(const BYTE* p, int bytes) {
  if (bytes == 1) return *p;
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The weight of a filtered channel of that colour in the luma: 0.299 R + 0.587 G + 0.114 B,
// or the luma itself.
float LumaWeight(ColorRole role) {
  switch (role) {
    case ColorRole::Blue: return 0.114f;
    case ColorRole::Green: return 0.587f;
    case ColorRole::Red: return 0.299f;
    default: return 1.0f;
  }
}

}  // namespace

std::vector<float> FrameLuma(const PVideoFrame& frame, const VideoInfo& vi) {
  const PixelFormat format = FormatOf(vi);
  const int width = vi.width;
  const int height = vi.height;
  const int bytes = SampleBytes(format);
  const ChannelPlan plan =
      PlanChannels(PictureFormatOf(format), PackedRgbRows::BottomUp, PlanarRgbOrder::Gbr);
  std::vector<float> luma(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
  // Summed B, G, R whatever order the planes come in, so that every layout rounds alike.
  for (ColorRole role : {ColorRole::Luma, ColorRole::Blue, ColorRole::Green, ColorRole::Red}) {
    for (int i = 0; i < plan.filteredCount; ++i) {
      const PlannedChannel& channel = plan.filtered[i];
      if (channel.role != role) continue;
      const int plane = PlaneId(channel.plane);
      ptrdiff_t pitch = frame->GetPitch(plane);
      const BYTE* top = frame->GetReadPtr(plane) + channel.offset;
      if (plan.bottomUp) {
        top += static_cast<ptrdiff_t>(height - 1) * pitch;
        pitch = -pitch;
      }
      const float weight = LumaWeight(role);
      for (int r = 0; r < height; ++r) {
        const BYTE* row = top + r * pitch;
        float* out = luma.data() + static_cast<ptrdiff_t>(r) * width;
        for (int c = 0; c < width; ++c) {
          out[c] += weight * SampleAt(row + static_cast<ptrdiff_t>(c) * channel.step, bytes);
        }
      }
    }
  }
  return luma;
}

}  // namespace velmo
