/*
 * Checks the frames an Environment hands out: their layout, their initial contents, their reuse,
 * and the requests it refuses. It also covers frames over borrowed memory, BitBlt, and sharing
 * between threads. Most tests make their own Environment, set the pitch slack before asking for a
 * frame, and then look at pointers, pitches and bytes directly. The layout test builds a new
 * Environment for every combination of format, alignment and slack.
 */
#include "pattern_frames.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/frame.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmo {
namespace {

// The row size is in bytes, not pixels: 12 pixels of YUY2 take 24.
struct PlaneSize {
  int rowSize, height;
};

// Subsampled chroma of a size the subsampling does not divide is rounded up,
// as ffmpeg lays out such pictures.
TEST(Frames, LayoutOfEveryFormatWithAlignmentAndPitchSlack) {
  struct Case {
    PixelFormat format;
    int width, height;
    PlaneSize y, u, v;
  };
  // A pair of zeros means the format has no such plane. At width 13, YUV411 chroma needs 13 / 4
  // rounded up, 4 bytes, and YUV420P10 chroma has 7 samples of two bytes, 14.
  const Case cases[] = {
      {PixelFormat::YUV420, 12, 8, {12, 8}, {6, 4}, {6, 4}},
      {PixelFormat::YUV422, 12, 8, {12, 8}, {6, 8}, {6, 8}},
      {PixelFormat::YUV444, 12, 8, {12, 8}, {12, 8}, {12, 8}},
      {PixelFormat::YUV411, 12, 8, {12, 8}, {3, 8}, {3, 8}},
      {PixelFormat::Y8, 12, 8, {12, 8}, {0, 0}, {0, 0}},
      {PixelFormat::YUY2, 12, 8, {24, 8}, {0, 0}, {0, 0}},
      {PixelFormat::RGB24, 12, 8, {36, 8}, {0, 0}, {0, 0}},
      {PixelFormat::RGB32, 12, 8, {48, 8}, {0, 0}, {0, 0}},
      {PixelFormat::YUV420, 13, 7, {13, 7}, {7, 4}, {7, 4}},
      {PixelFormat::YUV422, 13, 7, {13, 7}, {7, 7}, {7, 7}},
      {PixelFormat::YUV411, 13, 7, {13, 7}, {4, 7}, {4, 7}},
      {PixelFormat::YUV420P10, 13, 7, {26, 7}, {14, 4}, {14, 4}},
      {PixelFormat::Y8, 13, 7, {13, 7}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    const VideoInfo vi = MakeVideoInfo(c.format, c.width, c.height, 25, 1, 1);
    const bool bottomUp = c.format == PixelFormat::RGB24 || c.format == PixelFormat::RGB32;
    for (int align : {16, 32, 64}) {
      // A slack of 5 shows that the pitch is rounded up after the slack is added: 12 + 5 = 17
      // bytes at alignment 16 need a pitch of at least 32.
      for (int slack : {0, 5, 40}) {
        SCOPED_TRACE(std::string(FormatName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " align " + std::to_string(align) + " slack " +
                     std::to_string(slack));
        Environment env;
        env.SetPitchSlack(slack);
        const PVideoFrame frame = env.NewVideoFrame(vi, align);
        // All three planes are asked for whatever the format, so a plane that is absent must
        // answer with zero sizes and a null pointer.
        const int planes[] = {0, PLANAR_U, PLANAR_V};
        const PlaneSize sizes[] = {c.y, c.u, c.v};
        for (int p = 0; p < 3; ++p) {
          SCOPED_TRACE(p);
          const int plane = planes[p];
          EXPECT_EQ(frame->GetRowSize(plane), sizes[p].rowSize);
          EXPECT_EQ(frame->GetHeight(plane), sizes[p].height);
          if (sizes[p].rowSize == 0) {
            EXPECT_EQ(frame->GetReadPtr(plane), nullptr);
            EXPECT_EQ(frame->GetPitch(plane), 0);
            continue;
          }
          const int pitch = frame->GetPitch(plane);
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame->GetReadPtr(plane)) % align, 0u);
          EXPECT_EQ(pitch % align, 0);
          EXPECT_GE(pitch, sizes[p].rowSize + slack);
          for (int r = 0; r < sizes[p].height; ++r) {
            // Picture row 0 of a bottom-up frame of 8 rows is memory row 7.
            const int memoryRow = bottomUp ? sizes[p].height - 1 - r : r;
            EXPECT_EQ(ReadRow(frame, plane, r), frame->GetReadPtr(plane) + memoryRow * pitch);
          }
        }
        // Writing every picture byte leaves the padding alone.
        EXPECT_TRUE(PaddingIntact(frame, c.format));
        const PVideoFrame written = PatternFrame(env, vi, 2);
        EXPECT_TRUE(PaddingIntact(written, c.format));
      }
    }
  }
}

// A host does not promise what a new frame's picture holds, so the runtime leaves it unfilled;
// with a pitch slack, as the tests run, every picture byte is poison and every padding byte a
// guard, also in a frame the pool hands out again after its last picture was written whole.
TEST(Frames, NewFramesWithSlackArePictureWidePoison) {
  Environment env;
  env.SetPitchSlack(16);
  const VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 8, 4, 1, 1, 1);
  PVideoFrame frame = env.NewVideoFrame(vi);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "new" : "reused");
    for (int p = 0; p < 3; ++p) {
      const int plane = PlaneId(p);
      for (int r = 0; r < frame->GetHeight(plane); ++r) {
        const BYTE* row = ReadRow(frame, plane, r);
        for (int x = 0; x < frame->GetRowSize(plane); ++x) EXPECT_EQ(row[x], kPoisonByte);
        // Overwrites the poison once it has been checked, so the second round passes only if the
        // runtime puts it back.
        std::fill(WriteRow(frame, plane, r), WriteRow(frame, plane, r) + frame->GetRowSize(plane),
                  BYTE{0});
      }
    }
    EXPECT_TRUE(PaddingIntact(frame, PixelFormat::YUV420));
    // A bare pointer, kept only for comparison; a second PVideoFrame would hold the frame and keep
    // it from being reused.
    const VideoFrame* first = frame.operator->();
    // Lets go of the frame before asking for the next. In a single assignment the old frame would
    // still be in use during NewVideoFrame.
    frame = PVideoFrame();
    frame = env.NewVideoFrame(vi);
    // Without the same object coming back, the second round would only test another new frame.
    ASSERT_EQ(frame.operator->(), first);
  }
}

TEST(Frames, ImpossibleRequestsAreRefused) {
  Environment env;
  VideoInfo odd = MakeVideoInfo(PixelFormat::YUY2, 8, 4, 25, 1, 1);
  // Set after MakeVideoInfo has built a valid description. YUY2 stores pixels in pairs, so a width
  // of 7 has no layout.
  odd.width = 7;
  const VideoInfo unknown{};
  const VideoInfo good = MakeVideoInfo(PixelFormat::RGB24, 8, 4, 25, 1, 1);
  EXPECT_THROW(env.NewVideoFrame(odd), Error);
  EXPECT_THROW(env.NewVideoFrame(unknown), Error);
  // 24 is not a power of two. 8192 in the next call is one, so there it is the size that is
  // refused.
  EXPECT_THROW(env.NewVideoFrame(good, 24), Error);
  EXPECT_THROW(env.NewVideoFrame(good, 8192), Error);
  EXPECT_THROW(env.SetPitchSlack(-1), Error);
}

// A frame over memory it borrows (a mapped input file): planes back to back, never written
// through, copied by MakeWritable; refused where its rows would break the alignment frames
// promise.
TEST(Frames, BorrowedFramesAreReadOnlyViewsOfAlignedPictures) {
  Environment env;
  struct Case {
    PixelFormat format;
    int width;
    size_t misalign;  // bytes the picture starts after an aligned address
    bool borrowed;
  };
  // At width 128 the YUV420 chroma rows are 64 bytes and stay aligned; at 96 they are 48 and do
  // not. RGB32 at width 16 has rows of 64 bytes and is still refused, so aligned rows alone are
  // not enough.
  const Case cases[] = {
      {PixelFormat::YUV420, 128, 0, true},  {PixelFormat::Y8, 64, 0, true},
      {PixelFormat::YUV444P16, 32, 0, true}, {PixelFormat::YUV420, 128, 16, false},
      {PixelFormat::YUV420, 96, 0, false},  {PixelFormat::RGB32, 16, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + " " + std::to_string(c.width) + " +" +
                 std::to_string(c.misalign));
    const VideoInfo vi = MakeVideoInfo(c.format, c.width, 4, 25, 1, 1);
    std::vector<BYTE> memory(8 * 4096);
    // Moves up to the next multiple of 64. A remainder of 16 adds 48; the outer remainder makes an
    // address that is already aligned add 0 instead of 64.
    BYTE* aligned = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) % 64;
    BYTE* picture = aligned + c.misalign;
    for (size_t i = 0; i < 4 * 4096; ++i) picture[i] = static_cast<BYTE>(i * 7 + 3);
    // Stands for the owner of the memory. Its use count shows whether the frame holds on to it: 2
    // while borrowed, 1 once released.
    auto lender = std::make_shared<int>(0);
    PVideoFrame frame = env.BorrowFrame(vi, picture, lender);
    ASSERT_EQ(static_cast<bool>(frame), c.borrowed);
    // A picture that cannot be borrowed gives an empty frame, not an Error, so there is nothing
    // more to check.
    if (!frame) continue;
    EXPECT_EQ(lender.use_count(), 2);
    EXPECT_FALSE(frame->IsWritable());
    EXPECT_EQ(frame->GetFrameBuffer()->GetWritePtr(), nullptr);
    // Offset of the next plane. For YUV420 of 128x4 the planes start at 0, 512 and 640, and the
    // final 768 is the size of the whole picture.
    size_t at = 0;
    for (int i = 0; i < PlaneCount(c.format); ++i) {
      const int plane = PlaneId(i);
      EXPECT_EQ(frame->GetReadPtr(plane), picture + at);
      EXPECT_EQ(frame->GetPitch(plane), frame->GetRowSize(plane));
      EXPECT_EQ(frame->GetWritePtr(plane), nullptr);
      at += static_cast<size_t>(frame->GetRowSize(plane) * frame->GetHeight(plane));
    }
    PVideoFrame copy = frame;
    ASSERT_TRUE(env.MakeWritable(&copy));
    ASSERT_TRUE(copy->IsWritable());
    EXPECT_NE(copy->GetReadPtr(), picture);
    // One comparison spans all the planes, which works because the copy, made without slack and
    // with rows of whole 64-byte steps, also has no gaps.
    EXPECT_EQ(std::memcmp(copy->GetReadPtr(), picture, at), 0);
    frame = PVideoFrame();
    copy = PVideoFrame();
    EXPECT_EQ(lender.use_count(), 1);
  }
  // Borrowed memory has no room for guard bytes, so with a slack even an aligned picture is
  // refused. The address is just a number, so the answer must come without reading from it.
  env.SetPitchSlack(16);
  EXPECT_FALSE(static_cast<bool>(env.BorrowFrame(MakeVideoInfo(PixelFormat::Y8, 64, 4, 25, 1, 1),
                               reinterpret_cast<const BYTE*>(uintptr_t{4096}), nullptr)));
}

TEST(Frames, BitBltCopiesRowsBetweenPitches) {
  Environment env;
  // Rows of 3 bytes at a pitch of 5; the 9s are padding and must not arrive. The target pitch is
  // 4, so the last byte of each row stays 0.
  const BYTE src[3 * 5] = {1, 2, 3, 9, 9, 4, 5, 6, 9, 9, 7, 8, 10, 9, 9};
  BYTE dst[3 * 4] = {};
  env.BitBlt(dst, 4, src, 5, 3, 3);
  const BYTE expected[3 * 4] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0};
  EXPECT_EQ(std::vector<BYTE>(dst, dst + 12), std::vector<BYTE>(expected, expected + 12));
}

TEST(Frames, CreatedSharedAndReleasedOnManyThreads) {
  Environment env;
  const VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 16, 8, 25, 1, 1);
  const PVideoFrame shared = PatternFrame(env, vi, 3);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&env, &vi, &shared] {
      for (int i = 0; i < 2000; ++i) {
        // Each turn takes a new frame, then drops it by assigning the shared one, so the pool and
        // the shared frame's reference count are both contended by eight threads.
        PVideoFrame own = env.NewVideoFrame(vi);
        PVideoFrame copy = shared;
        own = copy;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // A lost count could release the shared frame while it is still held here, so its bytes are
  // compared with a newly made frame of the same seed.
  EXPECT_TRUE(SamePicture(shared, PatternFrame(env, vi, 3), PixelFormat::YUV420));
}

}  // namespace
}  // namespace velmo
