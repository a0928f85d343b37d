// Outputs: what each path and clip format gets, failures of the medium, and
// file names with frame numbers.
#include "cli/io/frame_name_pattern.h"
#include "cli/io/output_factory.h"
#include "cli/io/output_format.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace velmo {
namespace {

using ::testing::HasSubstr;

// An explicitly asked format wins over the path: out.raw asked as Y4m stays Y4m, and out.mkv asked
// as Raw is raw video. Under Auto the ending decides, whatever its case (out.Y4M), and "-" gives
// Y4m.
TEST(OutputFormatTest, ChosenByFormatPathAndClip) {
  struct Case {
    const char* path;
    OutputFormat asked;
    PixelFormat clip;
    OutputFormat chosen;
  };
  // The folder in a.b/out.png has a dot as well, so the type has to come from the last part of the
  // path.
  const Case cases[] = {
      {"-", OutputFormat::Auto, PixelFormat::YUV420, OutputFormat::Y4m},
      {"-", OutputFormat::Auto, PixelFormat::Y8, OutputFormat::Y4m},
      {"-", OutputFormat::Raw, PixelFormat::RGB24, OutputFormat::Raw},
      {"-", OutputFormat::Png, PixelFormat::RGB32, OutputFormat::Png},
      {"out.Y4M", OutputFormat::Auto, PixelFormat::YUV411, OutputFormat::Y4m},
      {"a.b/out.png", OutputFormat::Auto, PixelFormat::RGB24, OutputFormat::Png},
      {"out.yuv", OutputFormat::Auto, PixelFormat::YUV422, OutputFormat::Raw},
      {"out.rgb", OutputFormat::Auto, PixelFormat::RGB32, OutputFormat::Raw},
      {"out.raw", OutputFormat::Auto, PixelFormat::YUY2, OutputFormat::Raw},
      {"out.mkv", OutputFormat::Raw, PixelFormat::YUV444, OutputFormat::Raw},
      {"out.raw", OutputFormat::Y4m, PixelFormat::YUV444, OutputFormat::Y4m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ChooseOutputFormat({c.path, c.asked, {}}, c.clip), c.chosen);
  }
}

// A refusal begins with the output's name, where "-" reads as stdout, and most go on to a choice
// that would work. In dir.y4m/out the only dot is in the folder's name, so the file has no type
// and must not pass as Y4m.
TEST(OutputFormatTest, RefusalsSayWhatToChoose) {
  struct Case {
    const char* path;
    OutputFormat asked;
    PixelFormat clip;
    const char* message;
  };
  const Case cases[] = {
      {"-", OutputFormat::Auto, PixelFormat::RGB24,
       "stdout: RGB24 cannot be written as YUV4MPEG2; use --raw-out (or --format raw) for raw "
       "video"},
      {"-", OutputFormat::Auto, PixelFormat::YUY2,
       "stdout: YUY2 cannot be written as YUV4MPEG2; use --raw-out (or --format raw) for raw "
       "video"},
      {"x.y4m", OutputFormat::Auto, PixelFormat::RGB32,
       "x.y4m: RGB32 cannot be written as YUV4MPEG2; use --raw-out (or --format raw) for raw "
       "video"},
      {"x.png", OutputFormat::Auto, PixelFormat::YUV420,
       "x.png: YUV420 cannot be written as PNG (it takes RGB24, RGB32, Y8, RGB48, RGB64 or Y16); "
       "write YUV4MPEG2 or raw video instead"},
      {"x.mp4", OutputFormat::Auto, PixelFormat::YUV420,
       "x.mp4: unknown output type; name it .y4m, .png, .raw, .yuv or .rgb, or choose a format "
       "with --format"},
      {"dir.y4m/out", OutputFormat::Auto, PixelFormat::YUV420, "dir.y4m/out: unknown output type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      ChooseOutputFormat({c.path, c.asked, {}}, c.clip);
      // Reached when nothing was thrown; without it, a call that accepts a bad case would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // A substring match lets the last case give just the start of its message.
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

class OutputTest : public IoTest {
 protected:
  // One frame is 48 bytes: 8x4 luma and two 4x2 chroma planes.
  VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 8, 4, 25, 1, 2);
};

// On Linux, /dev/full can be opened but fails writes with ENOSPC, so opening succeeds and the
// error has to surface in Write or Close.
TEST_F(OutputTest, FullDiskNamesTheOutputAndTheFrame) {
  for (OutputFormat format : {OutputFormat::Y4m, OutputFormat::Raw}) {
    std::unique_ptr<Output> out = OpenOutput({"/dev/full", format, {}}, vi);
    try {
      out->Write(RandomFrame(vi, 1), 0);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "/dev/full: cannot write frame 0: No space left on device");
    }
  }
  // The header alone fails when it is flushed.
  std::unique_ptr<Output> out = OpenOutput({"/dev/full", OutputFormat::Y4m, {}}, vi);
  try {
    // No frame was handed over, so the expected message carries no frame number, unlike the one in
    // the loop above.
    out->Close();
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "/dev/full: cannot write: No space left on device");
  }
  // A PNG is written whole when its file is closed.
  const VideoInfo grey = MakeVideoInfo(PixelFormat::Y8, 8, 4, 25, 1, 1);
  // The assignment also destroys the Y4m output whose Close has just thrown, so its destructor
  // runs after a failed close.
  out = OpenOutput({"/dev/full", OutputFormat::Png, {}}, grey);
  try {
    // The error has to come from Write, not from a later Close: the picture must be finished
    // within this call for the message to name frame 0.
    out->Write(RandomFrame(grey, 1), 0);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "/dev/full: cannot write frame 0: No space left on device");
  }
}

TEST_F(OutputTest, ReaderGoneRaisesOutputClosed) {
  // By default SIGPIPE would kill the test process at the first write to a pipe without a reader.
  // Ignored, it lets the write fail with EPIPE, an error the output can turn into OutputClosed.
  // The setting stays for the rest of the process.
  signal(SIGPIPE, SIG_IGN);  // as the tool does
  for (OutputFormat format : {OutputFormat::Y4m, OutputFormat::Raw}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the read end closed before anything is written, the first write meets a pipe without a
    // reader, with no race.
    close(fds[0]);
    std::unique_ptr<Output> out = OpenOutput({"/dev/fd/" + std::to_string(fds[1]), format, {}}, vi);
    // The output must hold a descriptor of its own by now. If it used this number, Write would
    // meet a closed descriptor instead of a pipe without a reader.
    close(fds[1]);
    EXPECT_THROW(out->Write(RandomFrame(vi, 1), 0), OutputClosed);
  }
}

TEST_F(OutputTest, EachWrittenFrameIsOutBeforeWriteReturns) {
  std::unique_ptr<Output> out = OpenOutput({Path("o.y4m"), OutputFormat::Auto, {}}, vi);
  const PVideoFrame frame = RandomFrame(vi, 3);
  out->Write(frame, 0);
  const std::string header = "YUV4MPEG2 W8 H4 F25:1 Ip A0:0 C420jpeg\n";
  // The file is read while the output is still open, so bytes held back in a buffer would be
  // absent here.
  EXPECT_EQ(ReadFile(Path("o.y4m")), header + "FRAME\n" + StreamBytes(vi, frame));
  out->Close();
}

// Frames go out straight from their planes: whole planes where rows have no
// padding, else row by row, more rows than one system call takes.
TEST_F(OutputTest, FramesWithAndWithoutPaddingGoOutWhole) {
  // The 2400 luma rows and twice 1200 chroma rows make 4800 rows, while Linux takes at most 1024
  // buffers in one vectored write. Output row by row must therefore carry on over several calls.
  const VideoInfo tall = MakeVideoInfo(PixelFormat::YUV420, 64, 2400, 25, 1, 2);
  for (const int slack : {0, 48}) {
    SCOPED_TRACE(slack);
    // Has to come before RandomFrame, so that the slack shapes the pitch of the frames made below.
    env.SetPitchSlack(slack);
    const std::string path = Path("tall" + std::to_string(slack) + ".y4m");
    std::unique_ptr<Output> out = OpenOutput({path, OutputFormat::Auto, {}}, tall);
    const PVideoFrame first = RandomFrame(tall, 5);
    const PVideoFrame second = RandomFrame(tall, 6);
    // Checks the test's own premise: were the pitch alike in both passes, one of the two ways out
    // would go untested.
    ASSERT_EQ(first->GetPitch(PLANAR_Y) == first->GetRowSize(PLANAR_Y), slack == 0);
    out->Write(first, 0);
    out->Write(second, 1);
    out->Close();
    const std::string header = "YUV4MPEG2 W64 H2400 F25:1 Ip A0:0 C420jpeg\n";
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which are over
    // 460,000 bytes long.
    EXPECT_TRUE(ReadFile(path) == header + "FRAME\n" + StreamBytes(tall, first) + "FRAME\n" +
                                      StreamBytes(tall, second));
  }
}

// In a raw stream nothing marks where a frame starts, so a frame of 24 bytes instead of 48 would
// shift what follows. The 4 in the message is the number given to Write, not a count of frames
// written.
TEST_F(OutputTest, FrameOfAnotherSizeIsRefused) {
  std::unique_ptr<Output> out = OpenOutput({Path("o.yuv"), OutputFormat::Auto, {}}, vi);
  const VideoInfo other = MakeVideoInfo(PixelFormat::YUV420, 8, 2, 25, 1, 1);
  try {
    out->Write(RandomFrame(other, 3), 4);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), Path("o.yuv") + ": frame 4 does not have the clip's size");
  }
}

// The file is created in OpenOutput, which does not make missing folders, so the failure shows
// before any frame is produced.
TEST_F(OutputTest, UncreatableFileIsNamed) {
  try {
    OpenOutput({Path("no/such/dir.y4m"), OutputFormat::Auto, {}}, vi);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              Path("no/such/dir.y4m") + ": cannot create: No such file or directory");
  }
}

// With frame 7, "%%/%02d%%.png" becomes "%", "/", "07", "%" and ".png" in turn. A width of zero,
// as in %00d, adds no padding.
TEST(FrameNamePatternTest, NamesFramesAndRefusesStrayPercents) {
  const std::pair<const char*, const char*> names[] = {
      {"f%d.png", "f7.png"},
      {"f%04d.png", "f0007.png"},
      {"%%/%02d%%.png", "%/07%.png"},
      {"%00d.png", "7.png"},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.first);
    FrameNamePattern pattern;
    ASSERT_TRUE(ParseFrameNamePattern(c.first, &pattern));
    EXPECT_EQ(FrameFileName(pattern, 7), c.second);
  }
  FrameNamePattern pattern;
  // False without an error means an ordinary file name. "100%.png" counts as one because it has no
  // %d at all.
  EXPECT_FALSE(ParseFrameNamePattern("still.png", &pattern));
  EXPECT_FALSE(ParseFrameNamePattern("100%.png", &pattern));
  // Once a name has a %d, a second number, another conversion or a lone % makes it ambiguous, and
  // it is refused instead of being taken literally.
  for (const char* bad : {"%d%d.png", "%s%d.png", "%d%.png", "%4d%d"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseFrameNamePattern(bad, &pattern), Error);
  }
}

}  // namespace
}  // namespace velmo
