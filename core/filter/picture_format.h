#pragma once
// A host-neutral description of a clip's colour format, which each adapter makes from its
// host's own format code.

#include "core/filter/channel_filter.h"

namespace velmo {

enum class ColorFamily { Gray, Yuv, Rgb };

struct PictureFormat {
  ColorFamily family;
  // All channels interleaved in one plane (YUY2, packed RGB); otherwise one plane per channel.
  bool packed;
  // A fourth channel of opacity: the alpha plane of planar YUVA or RGBA, the fourth sample of
  // packed RGB's pixels.
  bool alpha;
  SampleFormat sample;
  // Chroma subsampling of YUV as powers of two (1: halved, 2: quartered): 4:2:0 is (1, 1),
  // 4:2:2 and YUY2 (1, 0), 4:1:1 (2, 0). 0 for Gray and RGB.
  int subsamplingWidth;
  int subsamplingHeight;
};

}  // namespace velmo
