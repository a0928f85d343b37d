#pragma once
// The YUV4MPEG2 stream header: parsing what a reader accepts, and writing it.

#include "cli/io/field_text.h"
#include "runtime/video_format.h"

#include <avisynth.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Longest header or FRAME line accepted, without its '\n'.
constexpr size_t kMaxY4mLine = 1024;

struct Y4mHeader {
  int width = 0;
  int height = 0;
  Rate rate{25, 1};                             // when there is no F tag
  FieldOrder fieldOrder = FieldOrder::Unknown;  // from It / Ib
  PixelFormat format = PixelFormat::YUV420;     // when there is no C tag
  // Tags an output of the same clip keeps as written: the A tag, the C tag,
  // "I?" when the interlacing was given as unknown, and the X tags, in that
  // order.
  std::vector<std::string> keptTags;
};

// Parses a header line (without its '\n'), which starts with "YUV4MPEG2".
// Throws Error "NAME: ..." naming the tag at fault, e.g.
// "in.y4m: YUV4MPEG2 header has no width (W)".
Y4mHeader ParseY4mHeader(std::string_view line, const std::string& name);

// The format of a C tag value ("420jpeg", "mono", "420p10", "mono16",
// "444alpha", ...); false for any other value.
bool Y4mChromaFormat(std::string_view value, PixelFormat* format);

// True for the formats a YUV4MPEG2 stream carries: planar YUV and luma only of
// 8 to 16 bits, and 8-bit YUV 4:4:4 with alpha.
bool Y4mCarries(PixelFormat format);

// The header line, '\n' included, for a clip of vi (a format Y4mCarries):
// W, H, F from the rate, I from the field order (p for a field-based clip;
// t or b for a frame-based one with a known field order, else ? when tags
// hold "I?" and p otherwise), A and C from tags when they apply to the clip
// (else A0:0 and the format's own C), then the X tags.
std::string FormatY4mHeader(const VideoInfo& vi, const std::vector<std::string>& tags);

// The tags of an input of a clip of in as they apply to a script's result of
// out: the A tag (pixel aspect n:d) scaled so that the picture keeps its
// shape when the width or height changed (SeparateFields makes n:2d, reduced,
// and Weave the frame's again); an aspect with a 0 term, or of a result of
// the input's size, stays as written, and one that no longer fits in 31 bits
// becomes A0:0. Other tags are kept as they are.
std::vector<std::string> Y4mTagsForResult(const std::vector<std::string>& tags,
                                          const VideoInfo& in, const VideoInfo& out);

}  // namespace velmo
