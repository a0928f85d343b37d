#include "cli/frame_luma.h"

#include "runtime/video_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo {
namespace {

// One sample of bytes (1, 2 or 4) bytes: 8-bit, 9- to 16-bit in the machine's order, or
// float.
float SampleAt(const BYTE* p, int bytes) {
  if (bytes == 1) return *p;
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Where one channel's samples of picture row r (on screen) lie in the frame.
struct Channel {
  const BYTE* base;
  ptrdiff_t pitch;
  int step;  // bytes from one pixel's sample to the next's
  const BYTE* Row(int r) const { return base + r * pitch; }
};

}  // namespace

std::vector<float> FrameLuma(const PVideoFrame& frame, const VideoInfo& vi) {
  const PixelFormat format = FormatOf(vi);
  const int width = vi.width;
  const int height = vi.height;
  const int bytes = SampleBytes(format);
  // B, G, R, each with its weight in the luma; one channel of weight 1 for YUV and grey.
  Channel channels[3];
  float weights[3] = {1.0f, 0.0f, 0.0f};
  int count = 1;
  if (IsPlanarRgb(format)) {
    const int planes[3] = {PLANAR_B, PLANAR_G, PLANAR_R};
    for (int i = 0; i < 3; ++i) {
      channels[i] = {frame->GetReadPtr(planes[i]), frame->GetPitch(planes[i]), bytes};
    }
    count = 3;
  } else if (IsRgbFamily(format)) {
    // Packed B, G, R (A), the picture's bottom row first: walk the rows backwards.
    const int step = BytesPerPixel(format);
    const ptrdiff_t pitch = frame->GetPitch();
    const BYTE* top = frame->GetReadPtr() + static_cast<ptrdiff_t>(height - 1) * pitch;
    for (int i = 0; i < 3; ++i) channels[i] = {top + i * bytes, -pitch, step};
    count = 3;
  } else {
    // Plane 0 of YUV and grey; YUY2's luma bytes come first in every pair.
    channels[0] = {frame->GetReadPtr(), frame->GetPitch(), BytesPerPixel(format)};
  }
  if (count == 3) {
    weights[0] = 0.114f;
    weights[1] = 0.587f;
    weights[2] = 0.299f;
  }
  std::vector<float> luma(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
  for (int i = 0; i < count; ++i) {
    for (int r = 0; r < height; ++r) {
      const BYTE* row = channels[i].Row(r);
      float* out = luma.data() + static_cast<ptrdiff_t>(r) * width;
      for (int c = 0; c < width; ++c) {
        out[c] += weights[i] * SampleAt(row + static_cast<ptrdiff_t>(c) * channels[i].step, bytes);
      }
    }
  }
  return luma;
}

}  // namespace velmo
