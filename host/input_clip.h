#pragma once
// The checks of a script function's input clip, made on the clip's VideoInfo.

#include <avisynth.h>

#include "host/pixel_type.h"

namespace velmo::avs {

// DescribeClip of vi's format, size and field flag; throws FilterError with the first failing
// check's message.
AvsClip DescribeClip(const VideoInfo& vi, const FunctionDescription& function);

}  // namespace velmo::avs
