#pragma once
// Limits on the pictures the tool's inputs accept, checked before anything is
// allocated from a size read from a file or an option.

#include "runtime/video_format.h"

#include <cstdint>
#include <string>

namespace velmo {

// Largest width or height accepted.
constexpr int64_t kMaxPictureSide = 32768;
// Largest frame accepted, in bytes over all planes, so that plane offsets and
// sizes stay well inside an int.
constexpr int64_t kMaxFrameBytes = int64_t{1} << 30;

// Bytes of one frame of that format and size over all planes, rows without
// padding. width and height must already be within kMaxPictureSide.
int64_t PictureBytes(PixelFormat format, int64_t width, int64_t height);

// Empty when a width x height picture of that format is acceptable, else the
// reason, e.g. "width 721 is not a multiple of 2, as YUY2 needs" or
// "height 0 is out of range (1 to 32768)".
std::string PictureSizeProblem(PixelFormat format, int64_t width, int64_t height);

}  // namespace velmo
