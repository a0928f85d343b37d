#pragma once
// The brightness of a frame as one plane of floats, whatever its colour format.

#include <avisynth.h>

#include <vector>

namespace velmo {

// The luma of frame (a frame of vi): vi.width x vi.height samples, row r at r * vi.width, rows
// top to bottom as on screen (packed RGB's bottom-up rows are turned over), at the format's own
// sample scale. Planar YUV and grey give plane 0, YUY2 its luma bytes, RGB (packed or planar)
// 0.299 R + 0.587 G + 0.114 B. Throws Error for a format the runtime does not know.
std::vector<float> FrameLuma(const PVideoFrame& frame, const VideoInfo& vi);

}  // namespace velmo
