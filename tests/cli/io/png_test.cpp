// PNG input and output: pixel-exact round trips, the expansion of the other
// PNG kinds, corrupt and truncated files, and one file per frame.
#include "cli/io/input.h"
#include "cli/io/output.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace velmo {
namespace {

using ::testing::HasSubstr;

// A PNG made with libpng's simplified writer from pixels in its own format.
std::string EncodePng(int width, int height, png_uint_32 format, const void* pixels,
                      const void* colormap = nullptr, int colormapEntries = 0) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colormapEntries;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
  out.resize(size);
  return out;
}

class PngTest : public IoTest {
 protected:
  // Reads the one frame of a PNG file; expects the format given.
  PVideoFrame ReadPng(const std::string& path, PixelFormat format) {
    std::unique_ptr<Input> in = OpenInput({path, ""});
    EXPECT_EQ(FormatOf(in->Info()), format);
    EXPECT_EQ(in->Info().num_frames, 1);
    std::vector<PVideoFrame> frames = ReadAll(*in);
    EXPECT_EQ(frames.size(), 1u);
    info = in->Info();
    return frames.empty() ? PVideoFrame() : frames[0];
  }

  // The Error message of reading a whole PNG file.
  std::string FailureOf(const std::string& bytes) {
    WriteFile(Path("bad.png"), bytes);
    try {
      std::unique_ptr<Input> in = OpenInput({Path("bad.png"), ""});
      ReadAll(*in);
    } catch (const Error& e) {
      return e.what();
    }
    return "accepted";
  }

  VideoInfo info{};
};

TEST_F(PngTest, FramesCopyThroughPngUnchanged) {
  for (PixelFormat format : {PixelFormat::RGB24, PixelFormat::RGB32, PixelFormat::Y8}) {
    SCOPED_TRACE(FormatName(format));
    const VideoInfo vi = MakeVideoInfo(format, 7, 5, 25, 1, 1);
    const PVideoFrame frame = RandomFrame(vi, 11);
    std::unique_ptr<Output> out = OpenOutput({Path("a.png"), OutputFormat::Auto, {}}, vi);
    out->Write(frame, 0);
    out->Close();
    const PVideoFrame back = ReadPng(Path("a.png"), format);
    ASSERT_TRUE(back);
    EXPECT_EQ(StreamBytes(info, back), StreamBytes(vi, frame));
    EXPECT_TRUE(PaddingIntact(info, back));
    // And out again: the same file.
    out = OpenOutput({Path("b.png"), OutputFormat::Png, {}}, info);
    out->Write(back, 0);
    out->Close();
    EXPECT_EQ(ReadFile(Path("b.png")), ReadFile(Path("a.png")));
  }
}

TEST_F(PngTest, PictureTopRowIsTheLastRowOfAnRgbFrame) {
  const unsigned char rgb[2 * 3] = {10, 20, 30, 40, 50, 60};  // top pixel, then bottom
  WriteFile(Path("a.png"), EncodePng(1, 2, PNG_FORMAT_RGB, rgb));
  const PVideoFrame frame = ReadPng(Path("a.png"), PixelFormat::RGB24);
  ASSERT_TRUE(frame);
  const BYTE* bottom = frame->GetReadPtr();
  const BYTE* top = bottom + frame->GetPitch();
  EXPECT_EQ(std::vector<int>(top, top + 3), (std::vector<int>{30, 20, 10}));  // B, G, R
  EXPECT_EQ(std::vector<int>(bottom, bottom + 3), (std::vector<int>{60, 50, 40}));
}

TEST_F(PngTest, OtherKindsAreExpandedToEightBits) {
  // Grey with alpha: BGRA with the grey in all three colours.
  const unsigned char ga[2 * 2] = {7, 200, 99, 0};
  WriteFile(Path("ga.png"), EncodePng(2, 1, PNG_FORMAT_GA, ga));
  PVideoFrame f = ReadPng(Path("ga.png"), PixelFormat::RGB32);
  EXPECT_EQ(StreamBytes(info, f), std::string("\x07\x07\x07\xc8\x63\x63\x63\x00", 8));

  // 16-bit grey: scaled to 8 bits.
  const png_uint_16 grey16[3] = {0, 257 * 128, 65535};
  WriteFile(Path("g16.png"), EncodePng(3, 1, PNG_FORMAT_LINEAR_Y, grey16));
  f = ReadPng(Path("g16.png"), PixelFormat::Y8);
  EXPECT_EQ(StreamBytes(info, f), std::string("\x00\x80\xff", 3));

  // A palette: expanded to BGR.
  const unsigned char palette[2 * 3] = {255, 0, 0, 0, 0, 255};
  const unsigned char indices[3] = {1, 0, 1};
  WriteFile(Path("pal.png"), EncodePng(3, 1, PNG_FORMAT_RGB_COLORMAP, indices, palette, 2));
  f = ReadPng(Path("pal.png"), PixelFormat::RGB24);
  EXPECT_EQ(StreamBytes(info, f), std::string("\xff\x00\x00\x00\x00\xff\xff\x00\x00", 9));

  // A palette with a transparent entry: BGRA.
  const unsigned char paletteAlpha[2 * 4] = {0, 255, 0, 0, 1, 2, 3, 255};
  WriteFile(Path("trns.png"), EncodePng(3, 1, PNG_FORMAT_RGBA_COLORMAP, indices, paletteAlpha, 2));
  f = ReadPng(Path("trns.png"), PixelFormat::RGB32);
  const std::string pixels = StreamBytes(info, f);
  EXPECT_EQ(pixels.substr(4, 4), std::string("\x00\xff\x00\x00", 4));  // entry 0: transparent
  EXPECT_EQ(static_cast<unsigned char>(pixels[3]), 255);
}

TEST_F(PngTest, CorruptAndTruncatedPicturesAreRefused) {
  const std::string good = EncodePng(16, 16, PNG_FORMAT_RGB, RandomBytes(16 * 16 * 3, 4).data());
  ASSERT_EQ(good.substr(12, 4), "IHDR");
  const std::string name = Path("bad.png") + ": ";

  std::string badHeader = good;
  badHeader[16] ^= 0x40;  // the width, under the header's checksum
  EXPECT_THAT(FailureOf(badHeader), HasSubstr(name + "corrupt PNG picture ("));

  const size_t idat = good.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  std::string badData = good;
  badData[idat + 10] ^= 0xff;
  EXPECT_THAT(FailureOf(badData), HasSubstr(name + "corrupt PNG picture ("));

  for (size_t length : {size_t{8}, size_t{30}, idat + 20, good.size() - 6}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(FailureOf(good.substr(0, length)), name + "the PNG picture is truncated");
  }
}

TEST_F(PngTest, OversizedPictureIsRefusedFromItsHeader) {
  const std::string wide(40000, '\0');
  EXPECT_EQ(FailureOf(EncodePng(40000, 1, PNG_FORMAT_GRAY, wide.data())),
            Path("bad.png") + ": PNG picture: width 40000 is out of range (1 to 32768)");
}

TEST_F(PngTest, OneFileTakesOneFrameAndPatternsTakeMany) {
  const VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 4, 4, 25, 1, 3);
  const PVideoFrame frame = RandomFrame(vi, 2);
  std::unique_ptr<Output> single = OpenOutput({Path("one.png"), OutputFormat::Auto, {}}, vi);
  single->Write(frame, 0);
  try {
    single->Write(frame, 1);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              Path("one.png") +
                  ": a PNG file holds one frame; frame 1 cannot be written (put %d in the name, "
                  "e.g. frame%04d.png, for one file per frame)");
  }
  std::unique_ptr<Output> many = OpenOutput({Path("f%03d.png"), OutputFormat::Auto, {}}, vi);
  for (int n : {0, 1, 12}) many->Write(RandomFrame(vi, n), n);
  many->Close();
  for (int n : {0, 1, 12}) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.png", n);
    SCOPED_TRACE(name);
    EXPECT_EQ(StreamBytes(vi, ReadPng(Path(name), PixelFormat::Y8)),
              StreamBytes(vi, RandomFrame(vi, n)));
  }
}

}  // namespace
}  // namespace velmo
