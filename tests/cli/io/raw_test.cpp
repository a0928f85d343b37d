// Raw video: the FORMAT:WxH[:FPS] description, byte-exact round trips of
// every format, the flip of RGB rows, and files of partial frames.
#include "cli/io/input.h"
#include "cli/io/output.h"
#include "cli/io/picture_size.h"
#include "cli/io/raw_format.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <thread>

namespace velmo {
namespace {

using ::testing::HasSubstr;

TEST(RawFormatTest, ParsesFormatSizeAndRate) {
  struct Case {
    const char* text;
    PixelFormat format;
    int width, height;
    unsigned num, den;
  };
  const Case cases[] = {
      {"bgr24:640x480", PixelFormat::RGB24, 640, 480, 25, 1},
      {"bgra:2x2:50", PixelFormat::RGB32, 2, 2, 50, 1},
      {"yuyv422:4x2:30000:1001", PixelFormat::YUY2, 4, 2, 30000, 1001},
      {"gray:8x8:30000/1001", PixelFormat::Y8, 8, 8, 30000, 1001},
      {"yuv420p:1920x1080:29.97", PixelFormat::YUV420, 1920, 1080, 2997, 100},
      {"yuv422p:2x1:23.976", PixelFormat::YUV422, 2, 1, 2997, 125},
      {"yuv444p:1x1:.5", PixelFormat::YUV444, 1, 1, 1, 2},
      {"yuv411p:8x3:48/2", PixelFormat::YUV411, 8, 3, 24, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RawFormat raw = ParseRawFormat(c.text);
    EXPECT_EQ(raw.format, c.format);
    EXPECT_EQ(raw.width, c.width);
    EXPECT_EQ(raw.height, c.height);
    EXPECT_EQ(raw.rate.numerator, c.num);
    EXPECT_EQ(raw.rate.denominator, c.den);
  }
}

TEST(RawFormatTest, RefusesMalformedDescriptions) {
  const std::pair<const char*, const char*> cases[] = {
      {"bgr24", "--raw bgr24: expected FORMAT:WxH[:FPS], e.g. yuv420p:1920x1080:25"},
      {"rgb48:4x4",
       "--raw rgb48:4x4: unknown pixel format 'rgb48' (use one of yuyv422, bgr24, "
       "bgra, gray, yuv420p, yuv422p, yuv444p, yuv411p)"},
      {"yuv420p:720",
       "--raw yuv420p:720: size '720' is not WxH, e.g. 1920x1080 (at most 32768 "
       "per side)"},
      {"gray:-4x4", "size '-4x4' is not WxH"},
      {"gray:99999x4", "size '99999x4' is not WxH"},
      {"yuv420p:0x480", "--raw yuv420p:0x480: width 0 is out of range (1 to 32768)"},
      {"yuv420p:721x480",
       "--raw yuv420p:721x480: width 721 is not a multiple of 2, as YUV420 "
       "needs"},
      {"yuyv422:3x2", "width 3 is not a multiple of 2, as YUY2 needs"},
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
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.second));
    }
  }
}

class RawTest : public IoTest {};

TEST_F(RawTest, EveryFormatCopiesToIdenticalBytes) {
  const char* formats[] = {"yuyv422:6x3", "bgr24:5x3",   "bgra:5x3",    "gray:5x3",
                           "yuv420p:6x4", "yuv422p:6x3", "yuv444p:5x3", "yuv411p:8x3"};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    const RawFormat raw = ParseRawFormat(format);
    const std::string input = RandomBytes(3 * PictureBytes(raw.format, raw.width, raw.height), 5);
    WriteFile(Path("in.raw"), input);
    std::unique_ptr<Input> in = OpenInput({Path("in.raw"), format});
    EXPECT_EQ(in->Info().num_frames, 3);
    std::unique_ptr<Output> out = OpenOutput({Path("out.raw"), OutputFormat::Auto, {}}, in->Info());
    const std::vector<PVideoFrame> frames = ReadAll(*in);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(PaddingIntact(in->Info(), frames[i]));
      out->Write(frames[i], i);
    }
    out->Close();
    EXPECT_EQ(ReadFile(Path("out.raw")), input);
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
  const BYTE* first = frame->GetReadPtr();
  const BYTE* last = first + frame->GetPitch();
  EXPECT_EQ(std::memcmp(first, bottom.data(), 6), 0);
  EXPECT_EQ(std::memcmp(last, top.data(), 6), 0);
}

TEST_F(RawTest, PartialLastFrameIsNamed) {
  // bgr24 4x2 frames are 24 bytes; 2 frames and 10 bytes.
  WriteFile(Path("cut.rgb"), RandomBytes(58, 3));
  std::unique_ptr<Input> in = OpenInput({Path("cut.rgb"), "bgr24:4x2"});
  EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
  PVideoFrame frame;
  ASSERT_TRUE(in->Read(env, frame));
  ASSERT_TRUE(in->Read(env, frame));
  try {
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
  std::thread writer([&] { WriteFile(fifo, input); });
  {
    std::unique_ptr<Input> in = OpenInput({fifo, "gray:4x4"});
    EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
    EXPECT_EQ(ReadAll(*in).size(), 4u);
  }
  writer.join();
}

TEST_F(RawTest, DescriptionIsCheckedBeforeTheFile) {
  try {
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
