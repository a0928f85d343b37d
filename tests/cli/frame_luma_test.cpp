#include "cli/frame_luma.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/environment.h"
#include "runtime/video_format.h"

namespace velmo {
namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 4;

// The level of channel k (0 = B or luma, 1 = G, 2 = R) at (r, c) on screen: distinct per
// channel, row and column, so that a swapped channel or a row read the wrong way round shows.
float Level(int k, int r, int c) { return static_cast<float>((k + 1) * (10 * r + c + 1)); }

void Put(BYTE* p, int bytes, float level) {
  if (bytes == 1) {
    *p = static_cast<BYTE>(level);
  } else if (bytes == 2) {
    const uint16_t v = static_cast<uint16_t>(level);
    std::memcpy(p, &v, sizeof v);
  } else {
    std::memcpy(p, &level, sizeof level);
  }
}

TEST(FrameLumaTest, ReadsTheLumaOfEveryKindOfFormatTopRowFirst) {
  const PixelFormat formats[] = {PixelFormat::Y8,        PixelFormat::YUV420, PixelFormat::YUY2,
                                 PixelFormat::RGB24,     PixelFormat::RGB32,  PixelFormat::RGB48,
                                 PixelFormat::RGBP,      PixelFormat::RGBP16, PixelFormat::Y16,
                                 PixelFormat::YUV420P10, PixelFormat::Y32};
  Environment env;
  for (PixelFormat format : formats) {
    SCOPED_TRACE(FormatName(format));
    const VideoInfo vi = MakeVideoInfo(format, kWidth, kHeight, 25, 1, 1);
    const PVideoFrame frame = env.NewVideoFrame(vi);
    const int bytes = SampleBytes(format);
    const bool rgb = IsRgbFamily(format);
    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        if (IsPlanarRgb(format)) {
          const int planes[3] = {PLANAR_B, PLANAR_G, PLANAR_R};
          for (int k = 0; k < 3; ++k) {
            Put(frame->GetWritePtr(planes[k]) + r * frame->GetPitch(planes[k]) + c * bytes, bytes,
                Level(k, r, c));
          }
        } else if (rgb) {
          BYTE* pixel = frame->GetWritePtr() + (kHeight - 1 - r) * frame->GetPitch() +
                        c * BytesPerPixel(format);
          for (int k = 0; k < 3; ++k) Put(pixel + k * bytes, bytes, Level(k, r, c));
        } else {
          // YUY2's chroma bytes between the luma ones get a level that would show if read.
          BYTE* row = frame->GetWritePtr() + r * frame->GetPitch();
          if (format == PixelFormat::YUY2) row[2 * c + 1] = 200;
          Put(row + c * BytesPerPixel(format), bytes, Level(0, r, c));
        }
      }
    }
    const std::vector<float> luma = FrameLuma(frame, vi);
    ASSERT_EQ(luma.size(), static_cast<size_t>(kWidth * kHeight));
    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        const float expected =
            rgb ? 0.114f * Level(0, r, c) + 0.587f * Level(1, r, c) + 0.299f * Level(2, r, c)
                : Level(0, r, c);
        EXPECT_NEAR(luma[r * kWidth + c], expected, 1e-3) << "at " << r << ", " << c;
      }
    }
  }
}

}  // namespace
}  // namespace velmo
