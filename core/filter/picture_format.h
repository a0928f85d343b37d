#pragma once
// A host-neutral description of a clip's colour format, which each adapter makes from its
// host's own format code.

#include <string>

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

// Whether the filters take pictures of this format: the one table of supported formats. Y
// only, planar YUV 4:2:0, 4:2:2 and 4:4:4 with or without alpha, and planar RGB with or
// without alpha, each in 8, 9 to 16 and 32-bit float samples; packed RGB with or without alpha
// in 8 and 16 bits; planar YUV 4:1:1 and YUY2 in 8 bits.
bool IsSupportedFormat(const PictureFormat& format);

// The format in words, for messages: "10-bit planar YUV 4:2:0", "32-bit float planar RGBA",
// "16-bit packed RGB", "8-bit Y-only"...
std::string DescribeFormat(const PictureFormat& format);

}  // namespace velmo
