/*
 * Checks how script values convert, refer to arrays and share clips, and how video descriptions
 * are made from pixel formats and read back. The value tests start with the undefined value, go
 * through the conversions that succeed or throw, and end with clip lifetime, on one thread and
 * then on eight. Lifetime is observed through an atomic counter that a test clip raises in its
 * destructor, so the counter has to be declared before every value or clip that refers to it. The
 * description tests build each format, ask it every question and then try sizes, rates and lengths
 * that must throw.
 */
#include "runtime/error.h"
#include "runtime/runtime_clip.h"
#include "runtime/video_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmo {
namespace {

// A clip that counts its destructions.
class CountedClip : public RuntimeClip {
 public:
  // The last argument may be 0, while the final test shows that -1 is refused.
  explicit CountedClip(std::atomic<int>& destroyed)
      : RuntimeClip(MakeVideoInfo(PixelFormat::Y8, 4, 4, 1, 1, 0)), destroyed_(destroyed) {}
  ~CountedClip() override { ++destroyed_; }
  PVideoFrame GetFrame(int, IScriptEnvironment*) override { return PVideoFrame(); }
  bool GetParity(int) override { return false; }

 private:
  // Atomic because a reference lost in the cross-thread test would run the destructor on a worker
  // thread.
  std::atomic<int>& destroyed_;
};

TEST(ScriptValue, UndefinedGivesTheDefaults) {
  const AVSValue v;
  EXPECT_FALSE(v.Defined());
  EXPECT_TRUE(v.AsBool(true));
  EXPECT_EQ(v.AsInt(7), 7);
  // 0.05f widened to double is not the double 0.05, so the expected value has to take the same
  // path through float.
  EXPECT_EQ(v.AsFloat(0.05f), static_cast<double>(0.05f));
  EXPECT_STREQ(v.AsString("d"), "d");
  EXPECT_FALSE(v.AsClip());
  // Null pointers make no defined value.
  EXPECT_FALSE(AVSValue(static_cast<IClip*>(nullptr)).Defined());
  EXPECT_FALSE(AVSValue(static_cast<const char*>(nullptr)).Defined());
}

TEST(ScriptValue, FloatsAreSinglePrecisionAndIntsServeAsFloats) {
  // The double literal is stored as the nearest float. Widening it back gives 0.0001f exactly, but
  // no longer the double 0.0001.
  const AVSValue typed(0.0001);
  EXPECT_TRUE(typed.IsFloat());
  EXPECT_FALSE(typed.IsInt());
  EXPECT_EQ(typed.AsFloat(0.0f), static_cast<double>(0.0001f));
  EXPECT_NE(typed.AsFloat(0.0f), 0.0001);

  // 16777217 is 2^24 + 1, the first whole number a float cannot hold; a trip through float would
  // return 16777216.
  const AVSValue big(16777217);
  EXPECT_TRUE(big.IsFloat());
  EXPECT_EQ(big.AsFloat(0.0f), 16777217.0);  // as double, not through float
  EXPECT_EQ(big.AsInt(0), 16777217);
}

TEST(ScriptValue, ReadingAnotherTypeIsAnError) {
  EXPECT_THROW(AVSValue(2.5f).AsInt(0), Error);
  EXPECT_THROW(AVSValue(1).AsBool(false), Error);
  EXPECT_THROW(AVSValue("1").AsFloat(0.0f), Error);
  EXPECT_THROW(AVSValue(true).AsString(""), Error);
  EXPECT_THROW(AVSValue(1).ArraySize(), Error);
}

TEST(ScriptValue, ArraysReferToTheirElements) {
  AVSValue items[3] = {AVSValue(1), AVSValue("two"), AVSValue()};
  const AVSValue array(items, 3);
  // The copy refers to the same three elements, so the later write of 5 to items[0] shows through
  // it.
  AVSValue copy = array;
  items[0] = AVSValue(5);
  ASSERT_TRUE(copy.IsArray());
  EXPECT_EQ(copy.ArraySize(), 3);
  EXPECT_EQ(copy[0].AsInt(0), 5);
  EXPECT_STREQ(copy[1].AsString(""), "two");
  EXPECT_FALSE(copy[2].Defined());
  // 3 and -1 are the nearest indices outside the valid range 0 to 2.
  EXPECT_THROW((void)copy[3], Error);
  EXPECT_THROW((void)copy[-1], Error);
}

TEST(ScriptValue, ClipValuesHoldAReference) {
  std::atomic<int> destroyed{0};
  {
    PClip clip(new CountedClip(destroyed));
    AVSValue v(clip);
    AVSValue w;
    w = v;
    const AVSValue& alias = w;
    w = alias;
    // Once clip and v let go, w holds the one remaining reference, so a count lost in the
    // self-assignment above would destroy the clip here.
    clip = PClip();
    v = AVSValue(1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(w.AsClip()->GetVideoInfo().width, 4);
    // Assigning a value that lives inside the target's own array.
    AVSValue items[1] = {w};
    AVSValue array(items, 1);
    array = array[0];
    EXPECT_TRUE(array.IsClip());
  }
  // Exactly 1: 0 would mean a leaked reference, 2 a double release.
  EXPECT_EQ(destroyed, 1);
}

TEST(ScriptValue, ClipReferencesCountAcrossThreads) {
  std::atomic<int> destroyed{0};
  {
    const PClip shared(new CountedClip(destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Each round copies the reference into a, v and b and drops them at its end. Eight threads
      // of 20000 rounds make a non-atomic count very likely to drift.
      threads.emplace_back([&shared] {
        for (int i = 0; i < 20000; ++i) {
          PClip a = shared;
          const AVSValue v(a);
          PClip b = v.AsClip();
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(VideoInfoTests, AnswerEachFormat) {
  struct Case {
    PixelFormat format;
    bool planar, rgb, rgb32, yuv, yuy2, y8;
    // Bytes that 10 pixels take in a row: one byte each in the first plane of planar formats, two
    // for YUY2, three for RGB24, four for RGB32.
    int bytesOf10;
  };
  const Case cases[] = {
      {PixelFormat::YUV420, true, false, false, true, false, false, 10},
      {PixelFormat::YUV422, true, false, false, true, false, false, 10},
      {PixelFormat::YUV444, true, false, false, true, false, false, 10},
      {PixelFormat::YUV411, true, false, false, true, false, false, 10},
      {PixelFormat::Y8, true, false, false, true, false, true, 10},
      {PixelFormat::YUY2, false, false, false, true, true, false, 20},
      {PixelFormat::RGB24, false, true, false, false, false, false, 30},
      {PixelFormat::RGB32, false, true, true, false, false, false, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    VideoInfo vi = MakeVideoInfo(c.format, 16, 8, 25, 1, 1);
    EXPECT_EQ(FormatOf(vi), c.format);
    EXPECT_EQ(vi.IsPlanar(), c.planar);
    EXPECT_EQ(vi.IsRGB(), c.rgb);
    EXPECT_EQ(vi.IsRGB32(), c.rgb32);
    EXPECT_EQ(vi.IsYUV(), c.yuv);
    EXPECT_EQ(vi.IsYUY2(), c.yuy2);
    EXPECT_EQ(vi.IsY8(), c.y8);
    EXPECT_EQ(vi.BytesFromPixels(10), c.bytesOf10);
    EXPECT_FALSE(vi.IsFieldBased());
    SetFieldBased(vi, true);
    EXPECT_TRUE(vi.IsFieldBased());
  }

  // A zeroed description has no format: every question answers no, pixels take no bytes, and
  // FormatOf throws instead of picking one.
  const VideoInfo none{};
  EXPECT_FALSE(none.IsPlanar() || none.IsRGB() || none.IsYUV() || none.IsYUY2());
  EXPECT_EQ(none.BytesFromPixels(10), 0);
  EXPECT_THROW(FormatOf(none), Error);
}

TEST(VideoInfoTests, ImpossibleDescriptionsAreRefused) {
  // YUY2 stores pixels in pairs that share their chroma, so a width of 7 cannot be laid out.
  EXPECT_THROW(MakeVideoInfo(PixelFormat::YUY2, 7, 4, 25, 1, 1), Error);
  EXPECT_THROW(MakeVideoInfo(PixelFormat::RGB24, 0, 4, 25, 1, 1), Error);
  EXPECT_THROW(MakeVideoInfo(PixelFormat::Y8, 4, 4, 25, 0, 1), Error);
  EXPECT_THROW(MakeVideoInfo(PixelFormat::Y8, 4, 4, 25, 1, -1), Error);
}

}  // namespace
}  // namespace velmo
