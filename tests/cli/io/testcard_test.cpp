// The test card: the same bytes for the same frame, movement between frames,
// every format drawn inside its rows, and the sizes refused.
#include "cli/io/testcard.h"

#include "cli/io/input_factory.h"
#include "io_fixture.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using ::testing::HasSubstr;

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64 as
// unsigned arithmetic may. The loop variable is unsigned char so that bytes above 0x7f are not
// sign-extended into the upper bits of h.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

class TestCardTest : public IoTest {
 protected:
  // Draws card n into a frame requested for this call and returns its picture bytes in stream
  // order. The padding is checked on every call, so the hash and comparison tests also catch
  // writes outside the rows.
  std::string Draw(const VideoInfo& vi, int n) {
    PVideoFrame frame = env.NewVideoFrame(vi);
    DrawTestCard(vi, frame, n);
    EXPECT_TRUE(PaddingIntact(vi, frame));
    return StreamBytes(vi, frame);
  }
};

TEST_F(TestCardTest, EveryFormatIsDeterministicAndMoves) {
  const PixelFormat formats[] = {PixelFormat::YUV420, PixelFormat::YUV422, PixelFormat::YUV444,
                                 PixelFormat::YUV411, PixelFormat::Y8,     PixelFormat::YUY2,
                                 PixelFormat::RGB24,  PixelFormat::RGB32};
  for (PixelFormat format : formats) {
    SCOPED_TRACE(FormatName(format));
    // 4x2 is the smallest size that fits all these formats: YUV411 needs a width divisible by 4
    // and YUV420 an even height.
    for (const auto& size : {std::pair<int, int>{4, 2}, {36, 20}, {200, 120}}) {
      SCOPED_TRACE(size.first);
      const VideoInfo vi = MakeVideoInfo(format, size.first, size.second, 25, 1, 10);
      // Frame numbers whose movement overflows 32-bit arithmetic too.
      for (int n : {3, 89478486, 2147483646}) {
        SCOPED_TRACE(n);
        const std::string frame = Draw(vi, n);
        EXPECT_EQ(Draw(vi, n), frame);
        // The 4x2 card is tested only for repeatability and padding; movement is demanded from 36
        // pixels of width on.
        if (size.first >= 36) {
          // The largest n is 2147483646, so n + 1 is 2147483647 and still fits an int.
          EXPECT_NE(Draw(vi, n + 1), frame);
        }
      }
    }
  }
}

TEST_F(TestCardTest, PictureIsStableAcrossBuilds) {
  // Tests and benchmarks elsewhere rely on the card's exact content. The full-size cards take
  // long rows through the drawing's shortcuts; RGB32 and YUV444 show every chroma and alpha
  // sample of them.
  const struct {
    PixelFormat format;
    int width, height, n;
    // Taken over the stream bytes, so the pitch of the frame does not affect it. Any intended
    // change to the drawing needs new values here.
    uint64_t hash;
  } cases[] = {
      {PixelFormat::YUV420, 96, 64, 7, 7145026377806151839u},
      {PixelFormat::YUV444, 1920, 1080, 1001, 5015370645596952310u},
      {PixelFormat::RGB32, 1920, 1080, 2147483646, 10619607111748546128u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    const VideoInfo vi = MakeVideoInfo(c.format, c.width, c.height, 25, 1, 10);
    EXPECT_EQ(Fnv1a(Draw(vi, c.n)), c.hash);
  }
}

TEST_F(TestCardTest, InputGivesTheCardsFrames) {
  // The second field, a raw description for files, stays empty: the card's size and length are
  // part of its name. A bare name gives the defaults checked below.
  std::unique_ptr<Input> in = OpenInput({"testcard", ""});
  const VideoInfo& vi = in->Info();
  EXPECT_EQ(FormatOf(vi), PixelFormat::YUV420);
  EXPECT_EQ(vi.width, 720);
  EXPECT_EQ(vi.height, 480);
  EXPECT_EQ(vi.fps_numerator, 25u);
  EXPECT_EQ(vi.fps_denominator, 1u);
  EXPECT_EQ(vi.num_frames, 50);
  EXPECT_EQ(ReadAll(*in).size(), 50u);

  in = OpenInput({"testcard:96x64:3", ""});
  // The assignment destroyed the first input, so vi must not be used from here on; the checks ask
  // the new input for its Info.
  const std::vector<PVideoFrame> frames = ReadAll(*in);
  ASSERT_EQ(frames.size(), 3u);
  // Frame 2 is the last of three, which shows that the input numbers its cards from 0 just as Draw
  // does.
  EXPECT_EQ(StreamBytes(in->Info(), frames[2]), Draw(in->Info(), 2));
}

TEST_F(TestCardTest, SizesTheFormatCannotHaveAreRefused) {
  // Each message starts with the name as given, so "testcard:" is followed by a second colon.
  const std::pair<const char*, const char*> cases[] = {
      {"testcard:0x480", "testcard:0x480: width 0 is out of range (1 to 32768)"},
      {"testcard:64x48:0", "testcard:64x48:0: the test card needs at least 1 frame"},
      {"testcard:64x48:x", "testcard:64x48:x: expected testcard[:WxH[:FRAMES]]"},
      {"testcard:", "testcard:: expected testcard[:WxH[:FRAMES]]"},
      {"testcard:64", "expected testcard[:WxH[:FRAMES]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    try {
      OpenInput({c.first, ""});
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.second));
    }
  }
  // The frame is allocated at a valid width of 8 and only then is vi changed to 7. DrawTestCard
  // thus meets the impossible size itself, without NewVideoFrame having been asked for it.
  VideoInfo vi = MakeVideoInfo(PixelFormat::YUY2, 8, 4, 25, 1, 1);
  PVideoFrame frame = env.NewVideoFrame(vi);
  vi.width = 7;
  try {
    DrawTestCard(vi, frame, 0);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "test card: width 7 is not a multiple of 2, as YUY2 needs");
  }
}

}  // namespace
}  // namespace velmo
