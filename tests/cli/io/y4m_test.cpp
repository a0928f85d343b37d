// YUV4MPEG2 input and output: byte-exact round trips, the header each side
// reads and writes, and the refusal of malformed streams.
#include "cli/io/input_factory.h"
#include "cli/io/output_factory.h"
#include "cli/io/picture_size.h"
#include "cli/io/y4m_header.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace velmo {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds a whole stream in memory. Each frame passes its own second argument to RandomBytes, so
// that frames can be told apart. Equal arguments must give equal bytes, because
// FrameParametersAreReadAndNotCopied builds its input and its expected output in two separate
// calls.
std::string Stream(const std::string& header, size_t frameBytes, int frames,
                   const std::string& frameLine = "FRAME") {
  std::string s = header + "\n";
  for (int i = 0; i < frames; ++i) s += frameLine + "\n" + RandomBytes(frameBytes, 100 + i);
  return s;
}

struct RoundTrip {
  const char* tags;  // after W and H
  PixelFormat format;
  FieldOrder order;
};

class Y4mTest : public IoTest {
 protected:
  // Reads path and writes everything it holds to out.y4m; returns its bytes.
  std::string Copy(const std::string& path) {
    std::unique_ptr<Input> in = OpenInput({path, ""});
    // The tags carry what VideoInfo has no place for, such as X comments and the exact 4:2:0 name.
    // Without them the copy could not match its source byte for byte.
    OutputSpec request{Path("out.y4m"), OutputFormat::Auto, in->PassThroughTags()};
    std::unique_ptr<Output> out = OpenOutput(request, in->Info());
    // Every frame is read before the first one is written, so the input has to deliver frames that
    // stay valid after later reads.
    const std::vector<PVideoFrame> frames = ReadAll(*in);
    for (size_t i = 0; i < frames.size(); ++i) out->Write(frames[i], static_cast<int>(i));
    out->Close();
    return ReadFile(Path("out.y4m"));
  }
};

TEST_F(Y4mTest, EveryChromaTagCopiesToIdenticalBytes) {
  // Values must come back as written: F50:2 is not reduced to 25:1, and A16:15 and A0:0 are kept.
  // The tags stand in the order the output writes them, F I A C and then X; another order would
  // break the byte comparison.
  const RoundTrip cases[] = {
      {"F30000:1001 Ip A1:1 C420jpeg XYSCSS=420JPEG", PixelFormat::YUV420, FieldOrder::Unknown},
      {"F25:1 It A16:15 C420mpeg2 XCOLORRANGE=LIMITED", PixelFormat::YUV420, FieldOrder::TopFirst},
      {"F50:2 Ib A0:0 C420paldv", PixelFormat::YUV420, FieldOrder::BottomFirst},
      {"F24:1 Ip A0:0 C420 Xa Xb=c", PixelFormat::YUV420, FieldOrder::Unknown},
      {"F60000:1001 It A1:1 C422 XCOLORRANGE=FULL", PixelFormat::YUV422, FieldOrder::TopFirst},
      {"F1:1 Ip A1:1 C444", PixelFormat::YUV444, FieldOrder::Unknown},
      {"F30:1 Ib A10:11 C411", PixelFormat::YUV411, FieldOrder::BottomFirst},
      {"F25:1 Ip A1:1 Cmono XTAG", PixelFormat::Y8, FieldOrder::Unknown},
      // The deeper formats FFmpeg writes, samples little-endian in two bytes.
      {"F25:1 Ip A1:1 C420p10 XYSCSS=420P10", PixelFormat::YUV420P10, FieldOrder::Unknown},
      {"F25:1 It A0:0 C420p12", PixelFormat::YUV420P12, FieldOrder::TopFirst},
      {"F25:1 Ip A0:0 C420p14", PixelFormat::YUV420P14, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 C420p16", PixelFormat::YUV420P16, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 C422p10", PixelFormat::YUV422P10, FieldOrder::Unknown},
      {"F25:1 Ib A0:0 C422p16", PixelFormat::YUV422P16, FieldOrder::BottomFirst},
      {"F25:1 Ip A0:0 C444p10", PixelFormat::YUV444P10, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 C444p16", PixelFormat::YUV444P16, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 Cmono10", PixelFormat::Y10, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 Cmono12", PixelFormat::Y12, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 Cmono16", PixelFormat::Y16, FieldOrder::Unknown},
      {"F25:1 Ip A0:0 C444alpha", PixelFormat::YUVA444, FieldOrder::Unknown},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.tags);
    // These must agree with the W16 H6 in the header text, since PictureBytes uses them to size
    // the frames. 16x6 divides evenly for every chroma layout in the table.
    const int w = 16, h = 6;
    const std::string input =
        Stream(std::string("YUV4MPEG2 W16 H6 ") + c.tags, PictureBytes(c.format, w, h), 3);
    WriteFile(Path("in.y4m"), input);
    std::unique_ptr<Input> in = OpenInput({Path("in.y4m"), ""});
    EXPECT_EQ(FormatOf(in->Info()), c.format);
    // A progressive stream has no first field, so the Ip rows expect FieldOrder::Unknown.
    EXPECT_EQ(GetFieldOrder(in->Info()), c.order);
    EXPECT_EQ(in->Info().num_frames, 3);
    // Copy opens the file a second time with an input of its own, independent of the one held
    // above.
    EXPECT_EQ(Copy(Path("in.y4m")), input);
  }
}

TEST_F(Y4mTest, FrameParametersAreReadAndNotCopied) {
  const std::string header = "YUV4MPEG2 W8 H4 F25:1 Ip A1:1 C420jpeg";
  const size_t bytes = PictureBytes(PixelFormat::YUV420, 8, 4);
  // Every FRAME line carries parameters here; the expected copy has the same pictures after bare
  // FRAME lines.
  WriteFile(Path("in.y4m"), Stream(header, bytes, 3, "FRAME Ixyz XNOTE=1"));
  std::unique_ptr<Input> in = OpenInput({Path("in.y4m"), ""});
  // Frames of unequal length cannot be counted from the file size.
  EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
  EXPECT_EQ(Copy(Path("in.y4m")), Stream(header, bytes, 3));
}

// What the header says of the interlacing and the range reaches every frame as the properties
// a frame server's source sets.
TEST_F(Y4mTest, FramesCarryTheHeadersFieldsAndRangeAsProperties) {
  const struct {
    const char* tags;
    int fieldBased;  // -1: not set
    // FULL gives 0 and LIMITED gives 1; without an XCOLORRANGE tag the property is absent.
    int colorRange;
  } cases[] = {
      {"It XCOLORRANGE=FULL", 2, 0}, {"Ib XCOLORRANGE=LIMITED", 1, 1}, {"Ip", 0, -1},
      {"", 0, -1},                   {"I? XCOLORRANGE=LIMITED", -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    // The 8 is one 4x2 mono picture. With empty tags the header line ends in a space after Cmono,
    // which the reader has to accept.
    WriteFile(Path("in.y4m"), Stream(std::string("YUV4MPEG2 W4 H2 Cmono ") + c.tags, 8, 2));
    std::unique_ptr<Input> in = OpenInput({Path("in.y4m"), ""});
    for (const PVideoFrame& frame : ReadAll(*in)) {
      const AVSMap* props = env.getFramePropsRO(frame);
      int error = 0;
      const int64_t fieldBased = env.propGetInt(props, "_FieldBased", 0, &error);
      // A missing property is reported through error, not through the returned value, so error is
      // tested first and turned into the table's -1. The next call sets it anew.
      EXPECT_EQ(error ? -1 : fieldBased, c.fieldBased);
      const int64_t colorRange = env.propGetInt(props, "_ColorRange", 0, &error);
      EXPECT_EQ(error ? -1 : colorRange, c.colorRange);
    }
  }
}

TEST_F(Y4mTest, ReadsThePlanesInOrderIntoTheFrame) {
  // A 6x2 picture in 4:2:2 has 12 luma bytes and two chroma planes of 3x2, 24 bytes in all. Random
  // content would reveal swapped planes.
  const std::string picture = RandomBytes(PictureBytes(PixelFormat::YUV422, 6, 2), 7);
  WriteFile(Path("in.y4m"), "YUV4MPEG2 W6 H2 C422\nFRAME\n" + picture);
  std::unique_ptr<Input> in = OpenInput({Path("in.y4m"), ""});
  const std::vector<PVideoFrame> frames = ReadAll(*in);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(StreamBytes(in->Info(), frames[0]), picture);
  EXPECT_TRUE(PaddingIntact(in->Info(), frames[0]));
  // The defaults: 25 fps, no tags to carry.
  EXPECT_EQ(in->Info().fps_numerator, 25u);
  EXPECT_EQ(in->Info().fps_denominator, 1u);
  // W and H are in the header but not in this list, as the output writes the size from its own
  // clip.
  EXPECT_EQ(in->PassThroughTags(), std::vector<std::string>{"C422"});
}

TEST_F(Y4mTest, StreamFromAPipeHasAnUnknownFrameCount) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string input = Stream("YUV4MPEG2 W4 H2 Cmono", 8, 5);
  // The writer runs in its own thread because opening a FIFO blocks until the other end is open
  // too.
  std::thread writer([&] { WriteFile(fifo, input); });
  {
    std::unique_ptr<Input> in = OpenInput({fifo, ""});
    EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
    EXPECT_EQ(ReadAll(*in).size(), 5u);
  }
  writer.join();
}

struct Malformed {
  std::string content;
  std::string message;  // after "PATH: "
};

TEST_F(Y4mTest, MalformedHeadersAreRefusedWithTheirReason) {
  // A number too large for any integer type is still reported as out of range, with its digits as
  // written, while 7x is not a number at all. At 32768x32768 each side is allowed, but 4:4:4 takes
  // three times 1073741824 bytes. The C420p9 row checks the start of the list of names and the
  // C422p9 row its end, so names in between may change.
  const Malformed cases[] = {
      {"YUV4MPEG2 H480 F25:1\n", "YUV4MPEG2 header has no width (W)"},
      {"YUV4MPEG2 W720\n", "YUV4MPEG2 header has no height (H)"},
      {"YUV4MPEG2\n", "YUV4MPEG2 header has no width (W)"},
      {"YUV4MPEG2 W0 H480\n", "YUV4MPEG2 header: width 0 is out of range (1 to 32768)"},
      {"YUV4MPEG2 W-16 H480\n", "YUV4MPEG2 header: width -16 is out of range (1 to 32768)"},
      {"YUV4MPEG2 W720 H40000\n", "YUV4MPEG2 header: height 40000 is out of range (1 to 32768)"},
      {"YUV4MPEG2 W99999999999999999999 H2\n",
       "YUV4MPEG2 header: width 99999999999999999999 is out of range (1 to 32768)"},
      {"YUV4MPEG2 W7x H2\n", "YUV4MPEG2 width '7x' is not a number"},
      {"YUV4MPEG2 W32768 H32768 C444\n",
       "YUV4MPEG2 header: a 32768x32768 YUV444 frame takes 3221225472 bytes, more than the limit "
       "of 1073741824"},
      {"YUV4MPEG2 W720 H480 F25\n", "YUV4MPEG2 frame rate 'F25' is invalid"},
      {"YUV4MPEG2 W720 H480 F30000:0\n", "YUV4MPEG2 frame rate 'F30000:0' is invalid"},
      {"YUV4MPEG2 W720 H480 Im\n", "YUV4MPEG2 interlacing Im (mixed) is not supported"},
      {"YUV4MPEG2 W720 H480 Ix\n", "YUV4MPEG2 interlacing 'Ix' is unknown (p, t, b or ?)"},
      {"YUV4MPEG2 W720 H480 A1\n", "YUV4MPEG2 pixel aspect 'A1' is invalid"},
      // 9 bits, which the frame server has no format for, and big-endian samples.
      {"YUV4MPEG2 W720 H480 C420p9\n",
       "YUV4MPEG2 colour space C420p9 is not supported (use one of 420jpeg, 420mpeg2, "
       "420paldv, 420, 422, 444, 411, mono, 420p10, "},
      {"YUV4MPEG2 W720 H480 Cmono9\n", "colour space Cmono9 is not supported (use one of"},
      {"YUV4MPEG2 W720 H480 C422p9\n",
       "444alpha); 9-bit samples have no frame server format, so convert them to 10 bits (e.g. "
       "ffmpeg -pix_fmt yuv420p10le)"},
      {"YUV4MPEG2 W720 H480 C420p10be\n", "colour space C420p10be is not supported"},
      {"YUV4MPEG2 W720 H480", "input ended inside the YUV4MPEG2 header"},
      {"YUV4MPEG2 W720 H480 X" + std::string(2000, 'a') + "\n",
       "YUV4MPEG2 header is longer than 1024 bytes"},
      {"YUV4MPEG2 W720 H480 X" + std::string(2000, '\0'),
       "YUV4MPEG2 header is longer than 1024 bytes"},
      {"YUV4MPEG2X W720 H480\n", "not a YUV4MPEG2 stream"},
      {"RIFF....AVI LIST",
       "not a YUV4MPEG2 stream or a PNG picture; for raw video give --raw "
       "FORMAT:WxH[:FPS]"},
      {"", "input is empty"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.message);
    WriteFile(Path("bad.y4m"), c.content);
    try {
      // Opening alone must throw: the header is parsed there, before any frame is requested.
      OpenInput({Path("bad.y4m"), ""});
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // Position 0 means that the message begins with the path, not merely that it contains it.
      EXPECT_EQ(std::string(e.what()).find(Path("bad.y4m") + ": "), 0u) << e.what();
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

struct BadFrames {
  std::string body;  // after the header of 4x2 mono frames (8 bytes)
  // Also the number of the frame at fault, since frames count from 0: after two good ones the
  // message names frame 2.
  size_t goodFrames;
  std::string message;
};

TEST_F(Y4mTest, MalformedFramesNameTheFrame) {
  // One good frame is 14 bytes, 6 for the line and 8 for the picture.
  const std::string frame = "FRAME\n" + std::string(8, 'y');
  const BadFrames cases[] = {
      {frame + frame + "FRAME\nabc", 2, "input ended inside frame 2 (3 of 8 bytes)"},
      {frame + "FRAME\n", 1, "input ended inside frame 1 (0 of 8 bytes)"},
      {frame + "GARBAGE\n", 1, "frame 1 does not start with a FRAME line"},
      {"FRAMES\n" + std::string(8, 'y'), 0, "frame 0 does not start with a FRAME line"},
      {frame + "FRA", 1, "input ended inside frame 1 (in its FRAME line)"},
      {frame + "FRAME Ixyz", 1, "input ended inside frame 1 (in its FRAME line)"},
      {"FRAME " + std::string(2000, 'x') + "\n", 0,
       "the FRAME line of frame 0 is longer than 1024 bytes"},
  };
  for (const BadFrames& c : cases) {
    SCOPED_TRACE(c.message);
    WriteFile(Path("cut.y4m"), "YUV4MPEG2 W4 H2 Cmono\n" + c.body);
    std::unique_ptr<Input> in = OpenInput({Path("cut.y4m"), ""});
    // No body here is a multiple of 14 bytes, so the size does not yield a count. Opening still
    // succeeds, because the header itself is valid.
    EXPECT_EQ(in->Info().num_frames, kUnknownFrameCount);
    PVideoFrame frame;
    // Frames before the damaged one must be readable; the error may come only from the read after
    // them.
    for (size_t i = 0; i < c.goodFrames; ++i) ASSERT_TRUE(in->Read(env, frame));
    try {
      in->Read(env, frame);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), Path("cut.y4m") + ": " + c.message);
    }
  }
}

TEST_F(Y4mTest, WrittenHeaderFollowsTheClip) {
  struct Case {
    PixelFormat format;
    FieldOrder order;
    bool fieldBased;
    // Tags offered for the header, which FormatY4mHeader may refuse. "Xbad tag" and "Xline\n"
    // would split the header with their space and newline, and Wfoo would compete with the real
    // width, so the YUV411 row expects none of the three.
    std::vector<std::string> tags;
    std::string header;
  };
  const Case cases[] = {
      {PixelFormat::YUV420,
       FieldOrder::Unknown,
       false,
       {},
       "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0 C420jpeg\n"},
      {PixelFormat::YUV420,
       FieldOrder::TopFirst,
       false,
       {"C420paldv", "A4:3"},
       "YUV4MPEG2 W64 H32 F30000:1001 It A4:3 C420paldv\n"},
      // A siting tag of another format gives way to the clip's own.
      {PixelFormat::YUV444,
       FieldOrder::BottomFirst,
       false,
       {"C420mpeg2", "XA=1"},
       "YUV4MPEG2 W64 H32 F30000:1001 Ib A0:0 C444 XA=1\n"},
      // A clip of separate fields is a progressive stream of half-height pictures.
      {PixelFormat::YUV422,
       FieldOrder::TopFirst,
       true,
       {},
       "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0 C422\n"},
      {PixelFormat::YUV411,
       FieldOrder::Unknown,
       false,
       {"Xbad tag", "Xline\n", "Wfoo"},
       "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0 C411\n"},
      {PixelFormat::Y8,
       FieldOrder::Unknown,
       false,
       {},
       "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0 Cmono\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    VideoInfo vi = MakeVideoInfo(c.format, 64, 32, 30000, 1001, 10);
    // The field order is set even for the field-based row, which shows that being field-based
    // wins: that clip has TopFirst and is still written as Ip.
    SetFieldOrder(vi, c.order);
    SetFieldBased(vi, c.fieldBased);
    EXPECT_EQ(FormatY4mHeader(vi, c.tags), c.header);
  }
  // Interlacing given as unknown stays unknown while the clip says nothing
  // else about its fields.
  VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 64, 32, 25, 1, 10);
  // The same clip is changed step by step: I? survives with no field order, gives way to Ib once
  // an order is set, and to Ip once the clip is field-based.
  EXPECT_EQ(FormatY4mHeader(vi, {"I?"}), "YUV4MPEG2 W64 H32 F25:1 I? A0:0 C420jpeg\n");
  SetFieldOrder(vi, FieldOrder::BottomFirst);
  EXPECT_EQ(FormatY4mHeader(vi, {"I?"}), "YUV4MPEG2 W64 H32 F25:1 Ib A0:0 C420jpeg\n");
  SetFieldBased(vi, true);
  EXPECT_EQ(FormatY4mHeader(vi, {"I?"}), "YUV4MPEG2 W64 H32 F25:1 Ip A0:0 C420jpeg\n");
  // Even the largest sizes and rates stay within the 80 bytes old readers take.
  const VideoInfo big = MakeVideoInfo(PixelFormat::YUV420, 32768, 32768, 0x7fffffff, 0x7fffffff, 1);
  // With both rate numbers written as 2147483647 the line comes to 64 bytes including its newline.
  EXPECT_LT(FormatY4mHeader(big, {}).size(), 80u);
}

TEST_F(Y4mTest, ReadsStdinAndNamesIt) {
  WriteFile(Path("in.y4m"), Stream("YUV4MPEG2 W4 H2 Cmono", 8, 2) + "FRAME\nab");
  // Keeps the real standard input so that it can be put back at the end, since other tests share
  // this process.
  const int saved = dup(0);
  const int fd = open(Path("in.y4m").c_str(), O_RDONLY);
  // Ending the test here is harmless to the others, as descriptor 0 has not been replaced yet.
  ASSERT_GE(fd, 0);
  // Descriptor 0 now refers to the file by itself, so fd can be closed without ending the input.
  dup2(fd, 0);
  close(fd);
  {
    std::unique_ptr<Input> in = OpenInput({"-", ""});
    PVideoFrame frame;
    // EXPECT rather than ASSERT, because an early return would skip the restore below and leave
    // the file as standard input.
    EXPECT_TRUE(in->Read(env, frame));
    EXPECT_TRUE(in->Read(env, frame));
    try {
      in->Read(env, frame);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "stdin: input ended inside frame 2 (2 of 8 bytes)");
    }
  }
  // Done after the block, when the input reading descriptor 0 has been destroyed.
  dup2(saved, 0);
  close(saved);
}

TEST(Y4mTagsTest, ThePixelAspectFollowsTheShapeOfTheResult) {
  const struct {
    const char* tag;
    int outWidth, outHeight;  // of a 720x480 input
    const char* result;
  } cases[] = {
      {"A10:11", 720, 240, "A5:11"},      // a field: pixels twice as tall
      {"A1:1", 720, 240, "A1:2"},
      {"A0:0", 720, 240, "A0:0"},         // unknown stays unknown
      {"A20:22", 720, 480, "A20:22"},     // same size: as written, not reduced
      {"A10:11", 720, 960, "A20:11"},     // woven: twice as many rows
      {"A2147483647:1", 720, 960, "A0:0"},  // too large to write
      {"C420jpeg", 720, 240, "C420jpeg"},
      {"XYSCSS=420JPEG", 720, 240, "XYSCSS=420JPEG"},
  };
  const VideoInfo in = MakeVideoInfo(PixelFormat::YUV420, 720, 480, 30000, 1001, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // Rate and length differ from the input on purpose of the call's arguments alone; the expected
    // tags depend only on the two sizes.
    const VideoInfo out = MakeVideoInfo(PixelFormat::YUV420, c.outWidth, c.outHeight, 1, 1, 1);
    EXPECT_EQ(Y4mTagsForResult({c.tag}, in, out), std::vector<std::string>{c.result});
  }
}

}  // namespace
}  // namespace velmo
