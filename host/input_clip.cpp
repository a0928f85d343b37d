#include "host/input_clip.h"

InputClip CheckInputClip(const VideoInfo& vi, const velmo::FunctionDescription& function) {
  return CheckInputClip(vi.pixel_type, vi.width, vi.height, vi.IsFieldBased(), function);
}
