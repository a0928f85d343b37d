#pragma once
// The --info report of the velmo tool.

#include <avisynth.h>

#include <string>

namespace velmo {

// One "name: value" line each for width, height, frames ("unknown" when
// lengthKnown is false), frame rate, colour format, field-based and field
// order of a clip.
std::string DescribeClip(const VideoInfo& vi, bool lengthKnown);

}  // namespace velmo
