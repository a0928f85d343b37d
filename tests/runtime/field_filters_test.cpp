/*
 * Runs the field filters by name through an Environment and compares their output with the clip
 * that went in. A test builds a clip of pattern frames, passes it through Call one or more times,
 * then checks the VideoInfo, the parity and the rows of the frames it requests. The pattern
 * depends on frame, plane, row and byte position, so a row taken from the wrong place shows up as
 * a mismatch. Rows are compared in picture order, except in the one test that looks at memory
 * order.
 */
#include "pattern_frames.h"
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velmo {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class FieldFilters : public ::testing::Test {
 protected:
  // Filters must address rows by pitch, not by row size.
  void SetUp() override { env.SetPitchSlack(24); }

  // Runs a filter whose one argument is a clip. An Error from Invoke passes straight through,
  // which UnsuitableClipsAreRefused relies on.
  PClip Call(const char* function, const PClip& clip) {
    return env.Invoke(function, {{"", clip}}).AsClip();
  }

  // The rate is a fraction, 30000/1001, so a filter that doubled or halved it through a rounded
  // number would be found out.
  PClip Source(PixelFormat format, int width, int height, int frames, FieldOrder order) {
    VideoInfo vi = MakeVideoInfo(format, width, height, 30000, 1001, frames);
    SetFieldOrder(vi, order);
    return PatternClip(env, vi);
  }

  // Belongs to the fixture, so it is new for each test and outlives the clips and frames held in
  // the test's body.
  Environment env;
};

std::string Name(PixelFormat format, FieldOrder order) {
  return std::string(FormatName(format)) + (order == FieldOrder::TopFirst ? " TFF" : " BFF");
}

TEST_F(FieldFilters, SeparateFieldsSplitsEachFrameIntoItsTwoFields) {
  for (PixelFormat format : kAllFormats) {
    for (FieldOrder order : {FieldOrder::TopFirst, FieldOrder::BottomFirst}) {
      SCOPED_TRACE(Name(format, order));
      const PClip frames = Source(format, 8, 8, 3, order);
      const PClip fields = Call("SeparateFields", frames);
      const VideoInfo& vi = fields->GetVideoInfo();
      EXPECT_EQ(vi.num_frames, 6);
      EXPECT_EQ(vi.width, 8);
      EXPECT_EQ(vi.height, 4);
      // Twice the frames at twice the rate keeps the duration: 3 frames at 30000/1001 last as long
      // as 6 fields at 60000/1001.
      EXPECT_EQ(vi.fps_numerator, 60000u);
      EXPECT_EQ(vi.fps_denominator, 1001u);
      EXPECT_EQ(FormatOf(vi), format);
      EXPECT_TRUE(vi.IsFieldBased());
      for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        // Even fields come first in their frame. With BottomFirst, n = 0 gives true == false, so a
        // bottom field, and n = 1 gives false == false, so a top field.
        const bool top = (n % 2 == 0) == (order == FieldOrder::TopFirst);
        EXPECT_EQ(fields->GetParity(n), top);
        const PVideoFrame frame = frames->GetFrame(n / 2, &env);
        const PVideoFrame field = fields->GetFrame(n, &env);
        EXPECT_TRUE(PaddingIntact(field, format));
        for (int p = 0; p < PlaneCount(format); ++p) {
          const int plane = PlaneId(p);
          // An assertion, because the row loop below would read past the frame's plane if the
          // field were too high.
          ASSERT_EQ(field->GetHeight(plane) * 2, frame->GetHeight(plane));
          for (int r = 0; r < field->GetHeight(plane); ++r) {
            // Row 1 of a top field is frame row 2, and row 1 of a bottom field is frame row 3.
            EXPECT_TRUE(SameRow(field, r, frame, 2 * r + (top ? 0 : 1), plane)) << r;
          }
        }
      }
    }
  }
}

// Rows tagged by their place in memory show where each field is stored.
TEST_F(FieldFilters, TheTopFieldOfBottomUpRgbIsInTheOddMemoryRows) {
  // These formats keep the whole picture in one plane, so tagging the rows behind the plain
  // GetWritePtr covers all of it.
  for (PixelFormat format :
       {PixelFormat::Y8, PixelFormat::YUY2, PixelFormat::RGB24, PixelFormat::RGB32}) {
    SCOPED_TRACE(FormatName(format));
    VideoInfo vi = MakeVideoInfo(format, 4, 6, 25, 1, 1);
    SetFieldOrder(vi, FieldOrder::TopFirst);
    PVideoFrame frame = env.NewVideoFrame(vi);
    for (int m = 0; m < 6; ++m) {
      // Steps by pitch from the start of memory instead of using WriteRow, which counts picture
      // rows and would hide the storage order.
      BYTE* row = frame->GetWritePtr() + m * frame->GetPitch();
      for (int x = 0; x < frame->GetRowSize(); ++x) row[x] = static_cast<BYTE>(m);
    }
    const PVideoFrame top = Call("SeparateFields", MakeMemoryClip(vi, {frame}))->GetFrame(0, &env);
    const bool bottomUp = format == PixelFormat::RGB24 || format == PixelFormat::RGB32;
    for (int m = 0; m < 3; ++m) {
      // In a bottom-up picture of 6 rows, picture rows 0, 2 and 4 lie in memory rows 5, 3 and 1,
      // hence the odd tags. The field is itself stored bottom-up, but only the parity of the tags
      // matters here.
      EXPECT_EQ(top->GetReadPtr()[m * top->GetPitch()] % 2, bottomUp ? 1 : 0) << m;
    }
  }
}

TEST_F(FieldFilters, WeaveUndoesSeparateFieldsExactly) {
  for (PixelFormat format : kAllFormats) {
    for (FieldOrder order : {FieldOrder::TopFirst, FieldOrder::BottomFirst}) {
      SCOPED_TRACE(Name(format, order));
      // A height of 12 is a multiple of 4, so 4:2:0 chroma, 6 rows high, also splits evenly into
      // two fields.
      const PClip frames = Source(format, 8, 12, 3, order);
      const PClip woven = Call("Weave", Call("SeparateFields", frames));
      const VideoInfo& vi = woven->GetVideoInfo();
      EXPECT_EQ(vi.num_frames, 3);
      EXPECT_EQ(vi.height, 12);
      EXPECT_EQ(vi.fps_numerator, 30000u);
      EXPECT_EQ(vi.fps_denominator, 1001u);
      EXPECT_FALSE(vi.IsFieldBased());
      for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(woven->GetParity(n), order == FieldOrder::TopFirst);
        const PVideoFrame frame = woven->GetFrame(n, &env);
        EXPECT_TRUE(SamePicture(frame, frames->GetFrame(n, &env), format));
        EXPECT_TRUE(PaddingIntact(frame, format));
      }
    }
  }
}

TEST_F(FieldFilters, WeavePairsFieldsByTheirParity) {
  // After AssumeFieldBased field 0 is a bottom field, so frame 0 has field 1
  // on its even rows; the fifth field has no partner and is dropped.
  VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 8, 4, 25, 1, 5);
  const PClip fields = Call("AssumeFieldBased", PatternClip(env, vi));
  const PClip woven = Call("Weave", fields);
  EXPECT_EQ(woven->GetVideoInfo().num_frames, 2);
  EXPECT_EQ(woven->GetVideoInfo().height, 8);
  // Two fields make a frame, so 25 per second become 12.5, which has to be held as 25/2 and not
  // cut to 12.
  EXPECT_EQ(woven->GetVideoInfo().fps_numerator, 25u);
  EXPECT_EQ(woven->GetVideoInfo().fps_denominator, 2u);
  EXPECT_FALSE(woven->GetParity(0));
  for (int n = 0; n < 2; ++n) {
    const PVideoFrame frame = woven->GetFrame(n, &env);
    // Frame 1 is made of field 2, the bottom one, and field 3, the top one.
    const PVideoFrame bottom = fields->GetFrame(2 * n, &env);
    const PVideoFrame top = fields->GetFrame(2 * n + 1, &env);
    for (int p = 0; p < 3; ++p) {
      const int plane = PlaneId(p);
      for (int r = 0; r < top->GetHeight(plane); ++r) {
        EXPECT_TRUE(SameRow(frame, 2 * r, top, r, plane));
        EXPECT_TRUE(SameRow(frame, 2 * r + 1, bottom, r, plane));
      }
    }
  }
}

TEST_F(FieldFilters, AssumptionsSetTheFlagsAndParity) {
  struct Case {
    // Applied from left to right. The order matters: AssumeTFF before AssumeFieldBased is
    // forgotten, while after it the parity becomes true, false, true, false.
    std::vector<const char*> chain;
    bool fieldBased;
    std::vector<bool> parity;  // of frames 0 to 3
  };
  const Case cases[] = {
      {{"AssumeFieldBased"}, true, {false, true, false, true}},
      {{"AssumeTFF", "AssumeFieldBased"}, true, {false, true, false, true}},
      {{"AssumeFieldBased", "AssumeFrameBased"}, false, {false, false, false, false}},
      {{"AssumeTFF", "AssumeFrameBased"}, false, {false, false, false, false}},
      {{"AssumeTFF"}, false, {true, true, true, true}},
      {{"AssumeTFF", "AssumeBFF"}, false, {false, false, false, false}},
      {{"AssumeFieldBased", "AssumeTFF"}, true, {true, false, true, false}},
      {{"AssumeFieldBased", "AssumeBFF"}, true, {false, true, false, true}},
  };
  const PClip source = Source(PixelFormat::Y8, 8, 8, 4, FieldOrder::Unknown);
  for (const Case& c : cases) {
    std::string trace;
    PClip clip = source;
    for (const char* function : c.chain) {
      trace += std::string(function) + " ";
      clip = Call(function, clip);
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(clip->GetVideoInfo().IsFieldBased(), c.fieldBased);
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(clip->GetParity(n), c.parity[n]) << n;
      // Compares the addresses of the frame objects: these filters change only what is said about
      // the clip, and must hand on the very same frames rather than equal copies.
      EXPECT_EQ(clip->GetFrame(n, &env).operator->(), source->GetFrame(n, &env).operator->());
    }
  }
}

TEST_F(FieldFilters, UnsuitableClipsAreRefused) {
  struct Case {
    const char* function;
    PClip clip;
    std::string message;
  };
  const PClip frames = Source(PixelFormat::Y8, 8, 8, 2, FieldOrder::Unknown);
  // A 4:2:0 frame 6 rows high has 3 chroma rows, which cannot be shared by two fields. For Weave,
  // fields of 5 rows have 3 chroma rows each, 6 together, but a frame of 10 rows has room for only
  // 5.
  const Case cases[] = {
      {"SeparateFields", Call("AssumeFieldBased", frames), "use AssumeFrameBased() beforehand"},
      {"Weave", frames, "use AssumeFieldBased() beforehand"},
      {"SeparateFields", Source(PixelFormat::Y8, 8, 5, 2, FieldOrder::Unknown), "even, not 5"},
      {"SeparateFields", Source(PixelFormat::YUV420, 8, 6, 2, FieldOrder::Unknown),
       "multiple of 4, not 6"},
      {"SeparateFields", Source(PixelFormat::YUV420P10, 7, 6, 2, FieldOrder::Unknown),
       "a YUV420P10 clip's height must be a multiple of 4, not 6"},
      // 4:2:0 fields of odd height have a chroma row more than half of the frame's.
      {"Weave", Call("AssumeFieldBased", Source(PixelFormat::YUV420, 7, 5, 2, FieldOrder::Unknown)),
       "a YUV420 clip's height must be even, not 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      Call(c.function, c.clip);
      // Records the failure without throwing, so the catch below does not see it and the remaining
      // cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), StartsWith(std::string(c.function) + ": "));
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST_F(FieldFilters, SharedChainsGiveTheSameFramesOnEveryThread) {
  const PClip frames = Source(PixelFormat::RGB24, 8, 8, 6, FieldOrder::TopFirst);
  const PClip chain = Call("Weave", Call("SeparateFields", frames));
  std::vector<std::thread> threads;
  // One counter per thread, so the threads need no lock; they are read only after the joins.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // captured by reference and stays alive until the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // As 7 leaves 1 when divided by 6, each thread walks the frames in order starting from t %
        // 6. Threads 0 and 6 begin on the same frame, the others next to it.
        const int n = (i * 7 + t) % 6;
        if (!SamePicture(chain->GetFrame(n, &env), frames->GetFrame(n, &env), PixelFormat::RGB24)) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace velmo
