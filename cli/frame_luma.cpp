#include "cli/frame_luma.h"

#include "runtime/video_format.h"

#include <cstddef>

namespace velmo {

std::vector<float> FrameLuma(const PVideoFrame& frame, const VideoInfo& vi) {
  const PixelFormat format = FormatOf(vi);
  const int width = vi.width;
  const int height = vi.height;
  const int pitch = frame->GetPitch();
  const BYTE* base = frame->GetReadPtr();
  const bool rgb = format == PixelFormat::RGB24 || format == PixelFormat::RGB32;
  const int step = BytesPerPixel(format);
  std::vector<float> luma(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int r = 0; r < height; ++r) {
    const BYTE* row = base + static_cast<ptrdiff_t>(rgb ? height - 1 - r : r) * pitch;
    float* out = luma.data() + static_cast<ptrdiff_t>(r) * width;
    for (int c = 0; c < width; ++c) {
      const BYTE* pixel = row + static_cast<ptrdiff_t>(c) * step;
      // B, G, R in memory order; every other format has its luma in the first byte.
      out[c] = rgb ? 0.114f * pixel[0] + 0.587f * pixel[1] + 0.299f * pixel[2] : pixel[0];
    }
  }
  return luma;
}

}  // namespace velmo
