// Raw video: the FORMAT:WxH[:FPS] description, byte-exact round trips of
// every format, the flip of RGB rows, and files of partial frames.
#include "cli/io/input_factory.h"
#include "cli/io/output_factory.h"
#include "cli/io/picture_size.h"
#include "cli/io/raw_format.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace velmo {
namespace {

using ::testing::HasSubstr;

// A description without a third field gets the rate 25/1, which is what the short rows expect.
TEST(RawFormatTest, ParsesFormatSizeAndRate) {
  struct Case {
    const char* text;
    PixelFormat format;
    int width, height;
    // The expected rate is an exact fraction in lowest terms, not a rounded float: 23.976 is
    // 23976/1000, divided by 8 to 2997/125; .5 is 5/10, so 1/2; and 48/2 becomes 24/1.
    unsigned num, den;
  };
  // Different names may share a format: gray and gray8 both give Y8, rgb24 and bgr24 both give
  // RGB24. The format alone therefore does not tell the byte order, which ChannelOrdersAreFFmpegs
  // checks.
  const Case cases[] = {
      {"bgr24:640x480", PixelFormat::RGB24, 640, 480, 25, 1},
      {"bgra:2x2:50", PixelFormat::RGB32, 2, 2, 50, 1},
      {"yuyv422:4x2:30000:1001", PixelFormat::YUY2, 4, 2, 30000, 1001},
      {"gray:8x8:30000/1001", PixelFormat::Y8, 8, 8, 30000, 1001},
      {"yuv420p:1920x1080:29.97", PixelFormat::YUV420, 1920, 1080, 2997, 100},
      {"yuv422p:2x1:23.976", PixelFormat::YUV422, 2, 1, 2997, 125},
      {"yuv444p:1x1:.5", PixelFormat::YUV444, 1, 1, 1, 2},
      {"yuv411p:8x3:48/2", PixelFormat::YUV411, 8, 3, 24, 1},
      {"rgb24:4x2", PixelFormat::RGB24, 4, 2, 25, 1},
      {"gray8:4x2", PixelFormat::Y8, 4, 2, 25, 1},
      {"gray16le:4x2", PixelFormat::Y16, 4, 2, 25, 1},
      {"grayf32le:4x2", PixelFormat::Y32, 4, 2, 25, 1},
      {"yuv420p10le:4x2", PixelFormat::YUV420P10, 4, 2, 25, 1},
      {"yuv444p16le:4x2", PixelFormat::YUV444P16, 4, 2, 25, 1},
      {"yuva420p:4x2", PixelFormat::YUVA420, 4, 2, 25, 1},
      {"gbrp16le:4x2", PixelFormat::RGBP16, 4, 2, 25, 1},
      {"gbrapf32le:4x2", PixelFormat::RGBAPS, 4, 2, 25, 1},
      {"rgb48le:4x2", PixelFormat::RGB48, 4, 2, 25, 1},
      {"bgra64le:4x2", PixelFormat::RGB64, 4, 2, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RawFormat raw = ParseRawFormat(c.text);
    EXPECT_EQ(raw.pixels.format, c.format);
    EXPECT_EQ(raw.width, c.width);
    EXPECT_EQ(raw.height, c.height);
    EXPECT_EQ(raw.rate.numerator, c.num);
    EXPECT_EQ(raw.rate.denominator, c.den);
  }
}

TEST(RawFormatTest, RefusesMalformedDescriptions) {
  // The second string need only occur in the message, so a row can stop short, as the rgb48 one
  // does inside the list of names. The bgra row respects the limit per side but takes 32768 *
  // 32768 * 4 = 4294967296 bytes, a count that would wrap to 0 in 32 bits.
  const std::pair<const char*, const char*> cases[] = {
      {"bgr24", "--raw bgr24: expected FORMAT:WxH[:FPS], e.g. yuv420p:1920x1080:25"},
      {"rgb48:4x4",
       "--raw rgb48:4x4: unknown pixel format 'rgb48' (use one of yuyv422, bgr24, rgb24, "
       "bgra, rgba, gray, gray8, yuv420p, "},
      {"gray16be:4x4", "unknown pixel format 'gray16be'"},
      {"yuv420p:720",
       "--raw yuv420p:720: size '720' is not WxH, e.g. 1920x1080 (at most 32768 "
       "per side)"},
      {"gray:-4x4", "size '-4x4' is not WxH"},
      {"gray:99999x4", "size '99999x4' is not WxH"},
      {"yuv420p:0x480", "--raw yuv420p:0x480: width 0 is out of range (1 to 32768)"},
      {"yuyv422:3x2", "--raw yuyv422:3x2: width 3 is not a multiple of 2, as YUY2 needs"},
      {"bgra:32768x32768", "frame takes 4294967296 bytes, more than the limit"},
      {"yuv420p:720x480:0", "frame rate '0' is invalid (e.g. 25, 29.97, 30000/1001 or 30000:1001)"},
      {"yuv420p:720x480:25/0", "frame rate '25/0' is invalid"},
      {"yuv420p:720x480:abc", "frame rate 'abc' is invalid"},
      {"yuv420p:720x480:1.2345678901", "frame rate '1.2345678901' is invalid"},
      {"yuv420p:720x480:", "frame rate '' is invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    try {
      ParseRawFormat(c.first);
      // Reached only when nothing was thrown. It records a failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.second));
    }
  }
}

class RawTest : public IoTest {};

TEST_F(RawTest, EveryFormatCopiesToIdenticalBytes) {
  // Sizes picked by hand: several leave chroma sides to be rounded up, such as 7x5 in yuv420p,
  // while yuyv422 keeps the even width it needs.
  std::vector<std::string> formats = {"yuyv422:6x3", "bgr24:5x3",   "bgra:5x3",
                                      "gray:5x3",    "yuv420p:6x4", "yuv422p:6x3",
                                      "yuv444p:5x3", "yuv411p:8x3", "yuv420p:7x5",
                                      "yuv422p:7x3", "yuv411p:7x3", "yuva420p10le:5x3"};
  // Every name, at a size that suits every format.
  const std::string names = RawPixelNames();
  // Splits the list at each ", ". For the last name find returns npos, which min cuts down to the
  // length, so at lands past the end and the loop stops. The width 8 divides by 4 and the height 6
  // by 2, which covers the coarsest subsampling used here.
  for (size_t at = 0; at < names.size();) {
    const size_t end = std::min(names.find(", ", at), names.size());
    formats.push_back(names.substr(at, end - at) + ":8x6");
    at = end + 2;
  }
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    const RawFormat raw = ParseRawFormat(format);
    const std::string input =
        RandomBytes(3 * PictureBytes(raw.pixels.format, raw.width, raw.height), 5);
    WriteFile(Path("in.raw"), input);
    std::unique_ptr<Input> in = OpenInput({Path("in.raw"), format});
    EXPECT_EQ(in->Info().num_frames, 3);
    // PixelOrder hands over what Info cannot say: rgb24 and bgr24 arrive as the same PixelFormat,
    // so without it the output could not know which order to write back.
    std::unique_ptr<Output> out = OpenOutput(
        {Path("out.raw"), OutputFormat::Auto, {}, in->PixelOrder()}, in->Info());
    const std::vector<PVideoFrame> frames = ReadAll(*in);
    // Must end the test on a mismatch, because the loop below indexes frames 0 to 2.
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(PaddingIntact(in->Info(), frames[i]));
      out->Write(frames[i], i);
    }
    // Close has to come before the file is read back, or bytes the output may still hold would be
    // missing from the comparison.
    out->Close();
    EXPECT_EQ(ReadFile(Path("out.raw")), input);
  }
}

// Chroma of a side that its subsampling does not divide is rounded up, as
// ffmpeg writes it: a file of two such frames holds two frames.
TEST_F(RawTest, OddSizesCarryChromaRoundedUp) {
  const struct {
    const char* format;
    // Worked out by hand rather than with PictureBytes, so that the rounding is checked
    // independently. For 1281x721 in yuv420p each chroma plane is 641x361: 923601 + 2 * 231401 =
    // 1386403 bytes. In yuv411p a width of 7 gives a chroma width of 2, and the 10-bit row doubles
    // its samples to two bytes each.
    size_t frameBytes;
  } cases[] = {
      {"yuv420p:1281x721", 1281 * 721 + 2 * 641 * 361},
      {"yuv422p:7x3", 7 * 3 + 2 * 4 * 3},
      {"yuv411p:7x3", 7 * 3 + 2 * 2 * 3},
      {"yuv420p10le:5x3", 2 * (5 * 3 + 2 * 3 * 2)},
      {"yuva420p:5x3", 5 * 3 + 2 * 3 * 2 + 5 * 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    WriteFile(Path("in.raw"), RandomBytes(2 * c.frameBytes, 3));
    std::unique_ptr<Input> in = OpenInput({Path("in.raw"), c.format});
    EXPECT_EQ(in->Info().num_frames, 2);
    const std::vector<PVideoFrame> frames = ReadAll(*in);
    ASSERT_EQ(frames.size(), 2u);
    // Comparing the second frame is the stricter check: it starts at frameBytes, so a frame size
    // wrong by even one byte would shift its content.
    EXPECT_EQ(StreamBytes(in->Info(), frames[1]), ReadFile(Path("in.raw")).substr(c.frameBytes));
  }
}

TEST_F(RawTest, RgbRowsAreStoredBottomUp) {
  // Two rows of bgr24: the top one first in the file.
  const std::string top = "\x01\x02\x03\x04\x05\x06";
  const std::string bottom = "\x11\x12\x13\x14\x15\x16";
  WriteFile(Path("in.rgb"), top + bottom);
  std::unique_ptr<Input> in = OpenInput({Path("in.rgb"), "bgr24:2x2"});
  PVideoFrame frame;
  ASSERT_TRUE(in->Read(env, frame));
  // The read pointer addresses the first row in memory, which for packed RGB is the bottom row of
  // the picture. One pitch further lies the row above it.
  const BYTE* first = frame->GetReadPtr();
  const BYTE* last = first + frame->GetPitch();
  // Only the 6 bytes of two 3-byte pixels are compared, as the pitch may be longer than the row.
  EXPECT_EQ(std::memcmp(first, bottom.data(), 6), 0);
  EXPECT_EQ(std::memcmp(last, top.data(), 6), 0);
}

// The sample order of each layout as FFmpeg means it, in the frame's terms: packed RGB as
// B, G, R (A) bottom-up, planar RGB as planes G, B, R, samples little-endian.
TEST_F(RawTest, ChannelOrdersAreFFmpegs) {
  const struct {
    const char* format;
    // No literal holds a zero byte, since a std::string made from a plain literal would end there.
    // The 16-bit rows reorder whole samples and keep the two bytes of each in place: in rgb48le R
    // is 01 02 and B is 05 06, so the frame starts with 05 06 and ends with 01 02.
    std::string bytes;  // one pixel in the stream
    int plane;
    std::string frameBytes;  // that plane of the frame
  } kCases[] = {
      {"rgb24:1x1", "\x01\x02\x03", 0, "\x03\x02\x01"},
      {"bgr24:1x1", "\x01\x02\x03", 0, "\x01\x02\x03"},
      {"rgba:1x1", "\x01\x02\x03\x04", 0, "\x03\x02\x01\x04"},
      {"rgb48le:1x1", "\x01\x02\x03\x04\x05\x06", 0, "\x05\x06\x03\x04\x01\x02"},
      {"rgba64le:1x1", "\x01\x02\x03\x04\x05\x06\x07\x08", 0,
       "\x05\x06\x03\x04\x01\x02\x07\x08"},
      {"bgra64le:1x1", "\x01\x02\x03\x04\x05\x06\x07\x08", 0,
       "\x01\x02\x03\x04\x05\x06\x07\x08"},
      {"gbrp16le:1x1", "\x01\x02\x03\x04\x05\x06", PLANAR_G, "\x01\x02"},
      {"gbrp16le:1x1", "\x01\x02\x03\x04\x05\x06", PLANAR_B, "\x03\x04"},
      {"gbrp16le:1x1", "\x01\x02\x03\x04\x05\x06", PLANAR_R, "\x05\x06"},
      {"gbrap:1x1", "\x01\x02\x03\x04", PLANAR_A, "\x04"},
      {"gray16le:1x1", "\x01\x02", 0, "\x01\x02"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " plane " + std::to_string(c.plane));
    WriteFile(Path("in.raw"), c.bytes);
    std::unique_ptr<Input> in = OpenInput({Path("in.raw"), c.format});
    PVideoFrame frame;
    ASSERT_TRUE(in->Read(env, frame));
    // Stops here on a wrong row size, since the next check reads that many bytes from the plane.
    ASSERT_EQ(static_cast<size_t>(frame->GetRowSize(c.plane)), c.frameBytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame->GetReadPtr(c.plane)),
                          c.frameBytes.size()),
              c.frameBytes);
  }
}

TEST_F(RawTest, PartialLastFrameIsNamed) {
  // bgr24 4x2 frames are 24 bytes; 2 frames and 10 bytes.
  WriteFile(Path("cut.rgb"), RandomBytes(58, 3));
  std::unique_ptr<Input> in = OpenInput({Path("cut.rgb"), "bgr24:4x2"});
  // 58 bytes are not a multiple of 24, so the count is left unknown instead of being rounded down
  // to 2.
  EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
  PVideoFrame frame;
  ASSERT_TRUE(in->Read(env, frame));
  ASSERT_TRUE(in->Read(env, frame));
  try {
    // The two whole frames are delivered first; only the read that reaches the cut throws. Frames
    // are numbered from 0, so the third one is called frame 2.
    in->Read(env, frame);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              Path("cut.rgb") +
                  ": input ended inside frame 2 (10 of 24 bytes; is the raw format bgr24:4x2 "
                  "right?)");
  }
}

TEST_F(RawTest, PipeOfWholeFramesEndsCleanly) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string input = RandomBytes(4 * 16, 9);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread.
  // The checks up to join are EXPECTs because leaving the test with the thread still joinable
  // would terminate the program.
  std::thread writer([&] { WriteFile(fifo, input); });
  {
    std::unique_ptr<Input> in = OpenInput({fifo, "gray:4x4"});
    // A pipe has no size to divide by the frame size, so the count is unknown even though four
    // whole frames follow.
    EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
    EXPECT_EQ(ReadAll(*in).size(), 4u);
  }
  writer.join();
}

TEST_F(RawTest, DescriptionIsCheckedBeforeTheFile) {
  try {
    // The file is missing in both calls. Here the complaint is about the description, which shows
    // that it is parsed before the file is opened; with a valid description below, the open error
    // comes through.
    OpenInput({Path("missing.raw"), "gray:4x"});
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("--raw gray:4x: size '4x' is not WxH"));
  }
  try {
    OpenInput({Path("missing.raw"), "gray:4x4"});
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              Path("missing.raw") + ": cannot open: No such file or directory");
  }
}

}  // namespace
}  // namespace velmo
