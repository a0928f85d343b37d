// Regular files read in place: frames that point into the mapped file where
// their layout allows, the same pictures as the copy path, and a file that
// shrinks while it is read, which must give an error instead of a crash.
#include "cli/io/input_factory.h"
#include "cli/io/picture_size.h"
#include "cli/io/raw_format.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/frame_pool.h"
#include "runtime/video_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace velmo {
namespace {

class MappedInputTest : public IoTest {
 protected:
  // Frames without row padding, as the tool makes them.
  MappedInputTest() { env.SetPitchSlack(0); }
};

TEST_F(MappedInputTest, FramesPointIntoTheFileWhereTheirLayoutAllows) {
  const struct {
    const char* format;
    bool borrowed;
  } cases[] = {
      {"yuv420p:128x4", true},    // rows of 128 and 64 bytes
      {"gray16le:32x3", true},    // rows of 64 bytes
      {"yuv420p:6x4", false},     // rows shorter than the alignment
      {"bgr24:64x2", false},      // stored bottom-up
      {"rgb24:64x2", false},      // reordered on the way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const RawFormat raw = ParseRawFormat(c.format);
    const int64_t frameBytes = PictureBytes(raw.pixels.format, raw.width, raw.height);
    // Three frames and a part of a fourth.
    const std::string input = RandomBytes(static_cast<size_t>(3 * frameBytes + 10), 11);
    WriteFile(Path("in.raw"), input);
    std::unique_ptr<Input> in = OpenInput({Path("in.raw"), c.format});
    const VideoInfo& vi = in->Info();
    for (int n = 0; n < 3; ++n) {
      PVideoFrame frame;
      ASSERT_TRUE(in->Read(env, frame));
      EXPECT_EQ(IsBorrowed(frame), c.borrowed);
      if (raw.pixels.order == RgbOrder::Blue) {
        EXPECT_EQ(StreamBytes(vi, frame), input.substr(n * frameBytes, frameBytes));
      }
      if (c.borrowed) {
        EXPECT_EQ(frame->GetWritePtr(), nullptr);
      }
    }
    PVideoFrame frame;
    EXPECT_THROW(in->Read(env, frame), Error);
    EXPECT_NO_THROW(in->CheckUnchanged());
  }
}

TEST_F(MappedInputTest, AFileThatShrinksReadsAsZerosAndIsReported) {
  // Frames of 4 pages, so that every frame lies on pages of its own.
  const std::string rawFormat = "gray:4096x4";
  const size_t frameBytes = 4096 * 4;
  const std::string y4mHeader = "YUV4MPEG2 W4096 H4 F25:1 Ip A1:1 Cmono\n";
  const std::string frame0 = RandomBytes(frameBytes, 1);
  const std::string frame1 = RandomBytes(frameBytes, 2);
  const struct {
    const char* name;
    std::string bytes;
    std::string raw;
  } cases[] = {
      {"raw", frame0 + frame1 + RandomBytes(frameBytes, 3), rawFormat},
      {"y4m", y4mHeader + "FRAME\n" + frame0 + "FRAME\n" + frame1 + "FRAME\n" +
                  RandomBytes(frameBytes, 3),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string("in.") + c.name);
    WriteFile(path, c.bytes);
    std::unique_ptr<Input> in = OpenInput({path, c.raw});
    PVideoFrame first, second;
    ASSERT_TRUE(in->Read(env, first));
    EXPECT_EQ(StreamBytes(in->Info(), first), frame0);
    // Cut off inside the second frame, which is then read from the mapping.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.bytes.size() - 2 * frameBytes)), 0);
    try {
      if (in->Read(env, second)) {
        const std::string bytes = StreamBytes(in->Info(), second);
        EXPECT_EQ(bytes.substr(bytes.size() - 4096), std::string(4096, '\0'));
      }
    } catch (const Error&) {
      // Zeros where a FRAME line should be: the error CheckUnchanged replaces.
    }
    try {
      in->CheckUnchanged();
      ADD_FAILURE() << "the shrunk file went unnoticed";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), path + ": the file changed size while it was read");
    }
  }
}

}  // namespace
}  // namespace velmo
