/*
 * Computes how many bytes a picture takes without row padding, and explains in words why a format
 * and size cannot be used. The second function relies on the first for its byte limit, after its
 * own range checks.
 */
#include "cli/io/picture_size.h"

namespace velmo {

int64_t PictureBytes(PixelFormat format, int64_t width, int64_t height) {
  int64_t bytes = 0;
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    // Widened before multiplying, so a large plane does not overflow int. 8-bit 4:2:0 at 1920x1080
    // sums to 2073600 + 2 * 518400 = 3110400.
    bytes += int64_t{PlaneRowSize(format, plane, static_cast<int>(width))} *
             PlaneHeight(format, plane, static_cast<int>(height));
  }
  return bytes;
}

std::string PictureSizeProblem(PixelFormat format, int64_t width, int64_t height) {
  const std::string limit = " is out of range (1 to " + std::to_string(kMaxPictureSide) + ")";
  if (width < 1 || width > kMaxPictureSide) return "width " + std::to_string(width) + limit;
  if (height < 1 || height > kMaxPictureSide) return "height " + std::to_string(height) + limit;
  const int multiple = WidthMultiple(format);
  if (width % multiple != 0) {
    return "width " + std::to_string(width) + " is not a multiple of " + std::to_string(multiple) +
           ", as " + FormatName(format) + " needs";
  }
  // Safe to narrow to int only after the range checks above. An empty result means the size is
  // usable.
  const int64_t bytes = PictureBytes(format, width, height);
  if (bytes > kMaxFrameBytes) {
    return "a " + std::to_string(width) + "x" + std::to_string(height) + " " + FormatName(format) +
           " frame takes " + std::to_string(bytes) + " bytes, more than the limit of " +
           std::to_string(kMaxFrameBytes);
  }
  return {};
}

}  // namespace velmo
