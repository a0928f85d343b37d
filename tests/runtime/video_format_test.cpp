/*
 * Compares the runtime's format table with an independent one written out by hand. For each listed
 * format it builds a VideoInfo, checks the answers of its format tests, then allocates a frame and
 * checks row size, height and pointer of the planes under their various plane ids. A second test
 * walks the runtime's own list of formats, so a format added there is covered even when the
 * hand-written table lacks it.
 */
#include "runtime/environment.h"
#include "runtime/video_format.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

// The host's pixel_type values and what a 12x8 frame of each format holds: row size (bytes)
// and height of the first, second and alpha plane, and the host's answers to its tests.
struct FormatFacts {
  PixelFormat format;
  // Kept unsigned because these values exceed the range of int; the checks cast to int, the type
  // of VideoInfo::pixel_type.
  uint32_t pixelType;
  int bits;
  // Row size in bytes, then height in rows; the same order holds for the two arrays below.
  int first[2];
  int second[2];  // also the third plane's
  int alpha[2];
  bool planar, rgb, yuv, rgb32, y8;
  // Expected from BytesFromPixels(2): for planar formats two samples of the first plane, for
  // packed ones two whole pixels, such as 2 * 6 = 12 for RGB48.
  int bytesFromTwoPixels;
};

// Samples of 10 to 16 bits take 2 bytes and 32-bit ones 4. YUV420P10 at 12x8 thus has luma rows of
// 12 * 2 = 24 bytes, and chroma of 6 samples, 12 bytes, in 4 rows. YUV411 divides the width by 4,
// giving 3. The YUVA rows expect IsYUV to be false, and Y16 and Y32 expect IsY8 to be false.
const FormatFacts kFacts[] = {
    {PixelFormat::YUV420, 0xA0000008, 8, {12, 8}, {6, 4}, {0, 0}, true, false, true, false, false, 2},
    {PixelFormat::YUV422, 0xA0000308, 8, {12, 8}, {6, 8}, {0, 0}, true, false, true, false, false, 2},
    {PixelFormat::YUV444, 0xA000030B, 8, {12, 8}, {12, 8}, {0, 0}, true, false, true, false, false, 2},
    {PixelFormat::YUV411, 0xA0000309, 8, {12, 8}, {3, 8}, {0, 0}, true, false, true, false, false, 2},
    {PixelFormat::Y8, 0xE0000000, 8, {12, 8}, {0, 0}, {0, 0}, true, false, true, false, true, 2},
    {PixelFormat::YUY2, 0x60000004, 8, {24, 8}, {0, 0}, {0, 0}, false, false, true, false, false, 4},
    {PixelFormat::RGB24, 0x50000001, 8, {36, 8}, {0, 0}, {0, 0}, false, true, false, false, false, 6},
    {PixelFormat::RGB32, 0x50000002, 8, {48, 8}, {0, 0}, {0, 0}, false, true, false, true, false, 8},
    {PixelFormat::YUV420P10, 0xA0050008, 10, {24, 8}, {12, 4}, {0, 0}, true, false, true, false, false, 4},
    {PixelFormat::YUV422P12, 0xA0060308, 12, {24, 8}, {12, 8}, {0, 0}, true, false, true, false, false, 4},
    {PixelFormat::YUV444P14, 0xA007030B, 14, {24, 8}, {24, 8}, {0, 0}, true, false, true, false, false, 4},
    {PixelFormat::YUV420P16, 0xA0010008, 16, {24, 8}, {12, 4}, {0, 0}, true, false, true, false, false, 4},
    {PixelFormat::YUV420PS, 0xA0020008, 32, {48, 8}, {24, 4}, {0, 0}, true, false, true, false, false, 8},
    {PixelFormat::Y16, 0xE0010000, 16, {24, 8}, {0, 0}, {0, 0}, true, false, true, false, false, 4},
    {PixelFormat::Y32, 0xE0020000, 32, {48, 8}, {0, 0}, {0, 0}, true, false, true, false, false, 8},
    {PixelFormat::YUVA420, 0x88000008, 8, {12, 8}, {6, 4}, {12, 8}, true, false, false, false, false, 2},
    {PixelFormat::YUVA444P16, 0x8801030B, 16, {24, 8}, {24, 8}, {24, 8}, true, false, false, false, false, 4},
    {PixelFormat::RGB48, 0x50010001, 16, {72, 8}, {0, 0}, {0, 0}, false, true, false, false, false, 12},
    {PixelFormat::RGB64, 0x50010002, 16, {96, 8}, {0, 0}, {0, 0}, false, true, false, false, false, 16},
    {PixelFormat::RGBP, 0x90000001, 8, {12, 8}, {12, 8}, {0, 0}, true, true, false, false, false, 2},
    {PixelFormat::RGBP10, 0x90050001, 10, {24, 8}, {24, 8}, {0, 0}, true, true, false, false, false, 4},
    {PixelFormat::RGBAP16, 0x90010002, 16, {24, 8}, {24, 8}, {24, 8}, true, true, false, false, false, 4},
    {PixelFormat::RGBAPS, 0x90020002, 32, {48, 8}, {48, 8}, {48, 8}, true, true, false, false, false, 8},
};

TEST(VideoFormats, PixelTypesPlanesAndTheHostsAnswers) {
  for (const FormatFacts& f : kFacts) {
    SCOPED_TRACE(FormatName(f.format));
    EXPECT_EQ(static_cast<int>(f.pixelType), static_cast<int>(f.format));
    EXPECT_EQ(f.bits, SampleBits(f.format));
    // 12 is divisible by 4 and 8 by 2, so the size is legal for every subsampling in the table.
    const VideoInfo vi = MakeVideoInfo(f.format, 12, 8, 25, 1, 1);
    EXPECT_EQ(static_cast<int>(f.pixelType), vi.pixel_type);
    EXPECT_EQ(f.format, FormatOf(vi));
    EXPECT_EQ(f.planar, vi.IsPlanar());
    EXPECT_EQ(f.rgb, vi.IsRGB());
    EXPECT_EQ(f.yuv, vi.IsYUV());
    EXPECT_EQ(f.rgb32, vi.IsRGB32());
    EXPECT_EQ(f.y8, vi.IsY8());
    EXPECT_EQ(f.bytesFromTwoPixels, vi.BytesFromPixels(2));

    Environment env;
    const PVideoFrame frame = env.NewVideoFrame(vi);
    // Several ids name the same plane whatever the colour family: 0, Y and G the first, U and B
    // the second, V and R the third. Packed formats answer with their single plane for the first
    // group and with size 0 for the rest.
    const struct {
      int plane;
      const int* size;
    } kPlanes[] = {{0, f.first},        {PLANAR_Y, f.first},  {PLANAR_G, f.first},
                   {PLANAR_U, f.second}, {PLANAR_B, f.second}, {PLANAR_V, f.second},
                   {PLANAR_R, f.second}, {PLANAR_A, f.alpha}};
    for (const auto& p : kPlanes) {
      SCOPED_TRACE("plane " + std::to_string(p.plane));
      EXPECT_EQ(p.size[0], frame->GetRowSize(p.plane));
      EXPECT_EQ(p.size[1], frame->GetHeight(p.plane));
      // A plane without bytes must give a null pointer, and one with bytes must not.
      EXPECT_EQ(p.size[0] == 0, frame->GetReadPtr(p.plane) == nullptr);
    }
    // PLANAR_ALIGNED asks for the row size rounded up to the frame's alignment (64 here).
    EXPECT_EQ(f.second[0] == 0 ? 0 : (f.second[0] + 63) / 64 * 64,
              frame->GetRowSize(PLANAR_U | PLANAR_ALIGNED));
    // The alignment flag affects row sizes only, so the height stays that of the plain plane. For
    // a 6-byte chroma row the size above becomes 64.
    EXPECT_EQ(f.second[1], frame->GetHeight(PLANAR_U | PLANAR_ALIGNED));
    // The second, third and alpha planes are distinct storage.
    if (f.second[0] != 0) {
      EXPECT_NE(frame->GetReadPtr(PLANAR_U), frame->GetReadPtr(PLANAR_V));
      EXPECT_NE(frame->GetReadPtr(0), frame->GetReadPtr(PLANAR_U));
    }
    if (f.alpha[0] != 0) {
      EXPECT_NE(frame->GetReadPtr(PLANAR_V), frame->GetReadPtr(PLANAR_A));
    }
  }
}

TEST(VideoFormats, EveryFormatIsFoundFromItsPixelTypeAndHasAName) {
  int count = 0;
  const PixelFormat* formats = AllFormats(&count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(FormatName(formats[i]));
    VideoInfo vi{};
    // Only pixel_type is set and the size stays 0, so FindFormat has to decide from the type
    // alone.
    vi.pixel_type = static_cast<int>(formats[i]);
    EXPECT_EQ(formats[i], FindFormat(vi));
    EXPECT_STRNE("unknown", FormatName(formats[i]));
  }
  // Chroma placement bits of planar formats are ignored; an unknown layout is no format.
  VideoInfo placed{};
  // This is the YUV420P10 value 0xA0050008 with 0x00100000 added, a placement bit that must not
  // hinder the match.
  placed.pixel_type = static_cast<int>(0xA0150008u);
  EXPECT_EQ(PixelFormat::YUV420P10, FindFormat(placed));
  VideoInfo unknown{};
  unknown.pixel_type = static_cast<int>(0xA0000010u);  // 4:2:0 with U first
  // FindFormat reports no match through an empty optional, where FormatOf throws for a description
  // without a format.
  EXPECT_FALSE(FindFormat(unknown).has_value());
}

}  // namespace
}  // namespace velmo
