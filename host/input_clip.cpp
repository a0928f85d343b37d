/*
 * Hands a VideoInfo's fields to the pixel_type.h overload, which checks them.
 */
#include "host/input_clip.h"

namespace velmo::avs {

AvsClip DescribeClip(const VideoInfo& vi, const FunctionDescription& function) {
  return DescribeClip(vi.pixel_type, vi.width, vi.height, vi.IsFieldBased(), function);
}

}  // namespace velmo::avs
