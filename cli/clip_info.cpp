/*
 * Builds the report as one string, each line ending in a newline, from the clip's VideoInfo alone;
 * no frame is requested.
 */
#include "cli/clip_info.h"

#include "runtime/video_format.h"

#include <cstdio>

namespace velmo {
namespace {

const char* FieldOrderName(FieldOrder order) {
  switch (order) {
    case FieldOrder::TopFirst:
      return "top field first";
    case FieldOrder::BottomFirst:
      return "bottom field first";
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumerators.
    case FieldOrder::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace

std::string DescribeClip(const VideoInfo& vi, bool lengthKnown) {
  char rate[64];
  // The cast keeps the fraction: 30000/1001 prints as "30000/1001 (29.970 fps)". A zero
  // denominator prints 0.000 instead of dividing.
  std::snprintf(
      rate, sizeof rate, "%u/%u (%.3f fps)", vi.fps_numerator, vi.fps_denominator,
      vi.fps_denominator ? static_cast<double>(vi.fps_numerator) / vi.fps_denominator : 0.0);
  std::string text;
  text += "width: " + std::to_string(vi.width) + "\n";
  text += "height: " + std::to_string(vi.height) + "\n";
  text += "frames: " +
          (lengthKnown ? std::to_string(vi.num_frames)
                       : std::string("unknown (until the input ends)")) +
          "\n";
  text += std::string("frame rate: ") + rate + "\n";
  text += std::string("colour format: ") + FormatName(FormatOf(vi)) + "\n";
  text += std::string("field-based: ") + (vi.IsFieldBased() ? "yes" : "no") + "\n";
  text += std::string("field order: ") + FieldOrderName(GetFieldOrder(vi)) + "\n";
  return text;
}

}  // namespace velmo
