// The pool of frames an input reads into: released frames come back, with
// nothing of their last picture but its bytes, in the layout of new frames.
#include "runtime/environment.h"
#include "runtime/frame.h"
#include "runtime/frame_pool.h"
#include "runtime/video_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace velmo {
namespace {

TEST(FramePool, ReleasedFramesComeBackAsNewPictures) {
  Environment env;
  env.SetPitchSlack(5);
  const VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 36, 20, 25, 1, 1);
  PVideoFrame frame = NewFrameToOverwrite(env, vi);
  // Kept to compare addresses. It holds no reference, so it must not be followed once the frame is
  // released.
  const VideoFrame* first = frame.operator->();
  const int sequence = frame->GetFrameBuffer()->GetSequenceNumber();
  AVSMap* props = env.getFramePropsRW(frame);
  // Leaves a property on the frame, so that the empty property map expected below shows it was
  // cleared on reuse.
  env.propSetInt(props, "_Kept", 1, 0);
  // Drops the sole reference, which lets the pool have the frame back before the next request.
  frame = PVideoFrame();

  PVideoFrame again = NewFrameToOverwrite(env, vi);
  EXPECT_EQ(again.operator->(), first) << "a released frame is handed out again";
  // The object is the same but its picture counts as new, so the buffer's sequence number has to
  // change.
  EXPECT_NE(again->GetFrameBuffer()->GetSequenceNumber(), sequence);
  EXPECT_EQ(env.propNumKeys(env.getFramePropsRO(again)), 0);
  // The layout of a new frame: pitch with its slack, guard bytes after rows.
  const PVideoFrame fresh = env.NewVideoFrame(vi, 64);
  // Both frames are held at this point, so the layout is compared between two separate frames, one
  // reused and one requested with an alignment of 64.
  for (int plane : {0, int{PLANAR_U}, int{PLANAR_V}}) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(again->GetPitch(plane), fresh->GetPitch(plane));
    EXPECT_EQ(again->GetRowSize(plane), fresh->GetRowSize(plane));
    EXPECT_EQ(again->GetHeight(plane), fresh->GetHeight(plane));
    for (int r = 0; r < again->GetHeight(plane); ++r) {
      const BYTE* row = again->GetReadPtr(plane) + r * again->GetPitch(plane);
      // Starts at the row size and stops at the pitch, so picture bytes, whose values are
      // unspecified here, are left out.
      for (int c = again->GetRowSize(plane); c < again->GetPitch(plane); ++c) {
        ASSERT_EQ(row[c], kGuardByte) << "row " << r << " byte " << c;
      }
    }
  }
  // Another size is another pool.
  const PVideoFrame other = NewFrameToOverwrite(env, MakeVideoInfo(PixelFormat::Y8, 8, 4, 25, 1, 1));
  EXPECT_EQ(other->GetRowSize(), 8);
  EXPECT_EQ(other->GetHeight(), 4);
}

TEST(FramePool, NewVideoFrameGivesAReusedFrameAsANewOne) {
  Environment env;
  env.SetPitchSlack(3);
  const VideoInfo vi = MakeVideoInfo(PixelFormat::YUV422, 20, 6, 25, 1, 1);
  PVideoFrame frame = env.NewVideoFrame(vi);
  const VideoFrame* first = frame.operator->();
  for (int plane : {0, int{PLANAR_U}, int{PLANAR_V}}) {
    BYTE* data = frame->GetWritePtr(plane);
    // Fills whole pitches, overwriting the guard bytes as well as the picture. The guards found
    // later must therefore have been written again.
    std::fill(data, data + frame->GetPitch(plane) * frame->GetHeight(plane), BYTE{0x5c});
  }
  frame = PVideoFrame();
  const PVideoFrame again = env.NewVideoFrame(vi);
  // Fatal, since with a different frame the byte checks below would say nothing about reuse.
  ASSERT_EQ(again.operator->(), first);
  for (int plane : {0, int{PLANAR_U}, int{PLANAR_V}}) {
    SCOPED_TRACE(plane);
    for (int r = 0; r < again->GetHeight(plane); ++r) {
      const BYTE* row = again->GetReadPtr(plane) + r * again->GetPitch(plane);
      for (int c = 0; c < again->GetPitch(plane); ++c) {
        // Within the row size the byte must be poison, and from there to the pitch a guard.
        ASSERT_EQ(row[c], c < again->GetRowSize(plane) ? kPoisonByte : kGuardByte) << r << ", " << c;
      }
    }
  }
}

TEST(FramePool, ThreadsTakeAndReleaseAtOnce) {
  Environment env;
  const VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 64, 16, 25, 1, 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&env, &vi, t] {
      for (int i = 0; i < 200; ++i) {
        // The frame is released at the end of each pass, so the four threads keep taking and
        // returning frames of one size.
        PVideoFrame frame = NewFrameToOverwrite(env, vi);
        BYTE* row = frame->GetWritePtr();
        // Each thread writes its own number, 0 to 3, and reads it back. A frame held by two
        // threads at once could show the other's number.
        row[0] = static_cast<BYTE>(t);
        EXPECT_EQ(row[0], t) << "a frame was handed to two threads";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace velmo
