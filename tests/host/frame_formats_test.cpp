// Whole pictures of every accepted format through the built module and the runtime: what is
// filtered, what is copied, and what passes through unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

// The name is just the trace label, so that a failure inside the loop over the formats says which
// format it came from.
struct FormatCase {
  PixelFormat format;
  const char* name;
};

// A format added here also needs a look at IsFilteredByte, whose default counts each byte of the
// first plane as filtered.
const FormatCase kFormats[] = {
    {PixelFormat::YUV420, "YUV420"}, {PixelFormat::YUV422, "YUV422"},
    {PixelFormat::YUV444, "YUV444"}, {PixelFormat::YUV411, "YUV411"},
    {PixelFormat::Y8, "Y8"},         {PixelFormat::YUY2, "YUY2"},
    {PixelFormat::RGB24, "RGB24"},   {PixelFormat::RGB32, "RGB32"},
};

const std::vector<Argument> kRestoreArgs{{"x", 3}, {"y", 1}, {"scale", 0.4f}};
// ZvDeblur takes this list as well: the first test picks kRestoreArgs for ZvRestore alone.
const std::vector<Argument> kBlurArgs{{"x", 3}, {"y", 1}};

// Whether the byte at column c of a row of the first plane is one the filter changes.
bool IsFilteredByte(PixelFormat format, int c) {
  // YUY2 stores Y U Y V, so luma sits in the even columns; RGB32 stores B G R A, so every fourth
  // byte is alpha. Column 7 is thus a copied byte in both: 7 % 2 is 1, and 7 % 4 is 3.
  switch (format) {
    case PixelFormat::YUY2: return c % 2 == 0;
    case PixelFormat::RGB32: return c % 4 != 3;
    default: return true;
  }
}

// The parameter is the script function's name, as a const char*. The tests turn it into a
// std::string before comparing, because == on two pointers would compare addresses.
class FrameFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameFormats, FilterOnlyWhatTheFormatFilters) {
  ModuleEnvironment module;
  // Rows with slack beyond their bytes, so that pitch and row size must not be confused.
  module.env.SetPitchSlack(40);
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    PClip source = MakeClip(module.env, f.format, 64, 48, 3, NoiseByte);
    // ZvDeblur restores YUV's chroma too unless told not to (ZvDeblurModule tests that).
    std::vector<Argument> args = std::string(GetParam()) == "ZvRestore" ? kRestoreArgs : kBlurArgs;
    if (std::string(GetParam()) == "ZvDeblur") args.push_back({"chroma", false});
    PClip output = Call(module.env, GetParam(), source, args);

    const VideoInfo& in = source->GetVideoInfo();
    const VideoInfo& out = output->GetVideoInfo();
    // The audio fields are in the tuple too, so a filter that altered any part of the description
    // fails the one comparison below.
    auto fields = [](const VideoInfo& v) {
      return std::make_tuple(v.width, v.height, v.fps_numerator, v.fps_denominator,
                             v.num_frames, v.pixel_type, v.image_type, v.audio_samples_per_second,
                             v.sample_type, v.num_audio_samples, v.nchannels);
    };
    EXPECT_EQ(fields(in), fields(out));
    for (int n = 0; n < 3; ++n) EXPECT_EQ(output->GetParity(n), source->GetParity(n));

    for (int n = 0; n < 3; ++n) {
      std::vector<BYTE> src = PlaneBytes(source, n, 0, &module.env);
      std::vector<BYTE> dst = PlaneBytes(output, n, 0, &module.env);
      ASSERT_EQ(src.size(), dst.size());
      // The column arithmetic needs PlaneBytes to return the rows back to back, without the slack
      // set above. For YUY2 that is 6144 / 48 = 128 bytes a row.
      const int rowSize = static_cast<int>(src.size()) / 48;
      int changed = 0;
      for (size_t i = 0; i < src.size(); ++i) {
        if (IsFilteredByte(f.format, static_cast<int>(i) % rowSize))
          changed += src[i] != dst[i];
        else
          ASSERT_EQ(src[i], dst[i]) << "copied byte " << i << " of frame " << n;
      }
      // The floor is a quarter of all bytes, copied ones included. For YUY2 it is 1536 of 6144,
      // while only 3072 are luma, so more than half the luma has to change.
      EXPECT_GT(changed, static_cast<int>(src.size()) / 4);
      if (PlaneCount(f.format) == 3) {
        EXPECT_EQ(PlaneBytes(source, n, PLANAR_U, &module.env),
                  PlaneBytes(output, n, PLANAR_U, &module.env));
        EXPECT_EQ(PlaneBytes(source, n, PLANAR_V, &module.env),
                  PlaneBytes(output, n, PLANAR_V, &module.env));
      }
    }
  }
}

TEST_P(FrameFormats, AnyOrderGivesTheSameFrames) {
  ModuleEnvironment module;
  PClip source = MakeClip(module.env, PixelFormat::YUV420, 64, 48, 4, NoiseByte);
  PClip output = Call(module.env, GetParam(), source);
  std::vector<std::vector<BYTE>> sequential;
  for (int n = 0; n < 4; ++n) sequential.push_back(FrameBytes(output, n, &module.env));
  // The list starts at the last frame, asks for frame 1 twice running, steps back to 0 and ends on
  // 3 again. A filter whose result depended on the request before would differ from the sequential
  // frames.
  for (int n : {3, 1, 1, 0, 2, 3}) EXPECT_EQ(FrameBytes(output, n, &module.env), sequential[n]);
}

// A name added here runs through both tests above, and in the first one it gets kBlurArgs without
// the chroma argument.
INSTANTIATE_TEST_SUITE_P(EveryFilter, FrameFormats,
                         ::testing::Values("ZvRestore", "ZvBlur", "ZvDeblur"));

// A clip with audio, which the runtime's own clips do not carry: the filters must describe
// and forward it unchanged.
class AudioClip : public IClip {
 public:
  AudioClip(const PClip& video) : video_(video), vi_(video->GetVideoInfo()) {
    // Two channels of 16-bit samples (sample_type 2) make 4 bytes per sample, the factor GetAudio
    // uses; the clip lasts one second.
    vi_.audio_samples_per_second = 48000;
    vi_.sample_type = 2;
    vi_.num_audio_samples = 48000;
    vi_.nchannels = 2;
  }
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return video_->GetFrame(n, env); }
  bool GetParity(int n) override { return video_->GetParity(n); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment*) override {
    auto* bytes = static_cast<BYTE*>(buf);
    // Each byte depends on its absolute position, so a shifted request shows. The test's start of
    // 7 and count of 10 fill 40 bytes with 28 to 67.
    for (int64_t i = 0; i < count * 4; ++i) bytes[i] = static_cast<BYTE>(start * 4 + i);
  }
  int SetCacheHints(int, int) override { return 0; }
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  PClip video_;
  VideoInfo vi_;
};

TEST(FramePipeline, AudioPassesThrough) {
  ModuleEnvironment module;
  PClip source(new AudioClip(MakeClip(module.env, PixelFormat::Y8, 64, 48, 1, NoiseByte)));
  for (const char* filter : {"ZvRestore", "ZvBlur"}) {
    SCOPED_TRACE(filter);
    PClip output = Call(module.env, filter, source);
    const VideoInfo& vi = output->GetVideoInfo();
    EXPECT_EQ(vi.audio_samples_per_second, 48000);
    EXPECT_EQ(vi.nchannels, 2);
    EXPECT_EQ(vi.num_audio_samples, 48000);
    std::vector<BYTE> expected(40), got(40);
    source->GetAudio(expected.data(), 7, 10, &module.env);
    output->GetAudio(got.data(), 7, 10, &module.env);
    EXPECT_EQ(got, expected);
  }
}

TEST(FramePipeline, GreyRgbStaysGrey) {
  ModuleEnvironment module;
  // Equal B, G and R bytes in every pixel, a different grey per pixel.
  auto grey = [](int n, int, int r, int c) { return NoiseByte(n, 0, r, c / 4); };
  PClip source = MakeClip(module.env, PixelFormat::RGB32, 64, 48, 1, grey);
  PClip output = Call(module.env, "ZvRestore", source, kRestoreArgs);
  std::vector<BYTE> bytes = PlaneBytes(output, 0, 0, &module.env);
  // The alpha byte, i + 3, is left out, as it need not equal the grey. The other three match only
  // if the channels get the same response and the same rounding.
  for (size_t i = 0; i < bytes.size(); i += 4) {
    ASSERT_EQ(bytes[i], bytes[i + 1]) << "pixel " << i / 4;
    ASSERT_EQ(bytes[i], bytes[i + 2]) << "pixel " << i / 4;
  }
}

TEST(FramePipeline, RgbLineBlurMatchesTheMirroredLineOnLuma) {
  ModuleEnvironment module;
  // The same bytes in memory order: each RGB24 channel holds the Y8 plane.
  auto plane = [](int n, int, int r, int c) { return NoiseByte(n, 0, r, c); };
  auto rgb = [](int n, int, int r, int c) { return NoiseByte(n, 0, r, c / 3); };
  PClip luma = Call(module.env, "ZvBlur", MakeClip(module.env, PixelFormat::Y8, 96, 64, 1, plane),
                    {{"x", 5}, {"y", -4}});
  // RGB rows run bottom-up, so y = 4 here is the same line in memory order as y = -4 on the Y8
  // clip.
  PClip colour = Call(module.env, "ZvBlur",
                      MakeClip(module.env, PixelFormat::RGB24, 96, 64, 1, rgb), {{"x", 5}, {"y", 4}});
  std::vector<BYTE> l = PlaneBytes(luma, 0, 0, &module.env);
  std::vector<BYTE> c = PlaneBytes(colour, 0, 0, &module.env);
  ASSERT_EQ(c.size(), 3 * l.size());
  // Byte i of the RGB24 row data belongs to pixel i / 3. One level of difference is allowed,
  // because the two clips' results are rounded separately.
  for (size_t i = 0; i < c.size(); ++i)
    ASSERT_LE(std::abs(c[i] - l[i / 3]), 1) << "byte " << i;
}

TEST(FramePipeline, UniformPictureDarkensAtItsEdgesOnly) {
  ModuleEnvironment module;
  auto flat = [](int, int, int, int) { return BYTE(200); };
  PClip output = Call(module.env, "ZvBlur", MakeClip(module.env, PixelFormat::Y8, 128, 96, 1, flat),
                      {{"x", 6}, {"y", 2}});
  std::vector<BYTE> bytes = PlaneBytes(output, 0, 0, &module.env);
  auto at = [&](int r, int c) { return int(bytes[r * 128 + c]); };
  // The line reaches further across (6) than down (2), so the limit is lower for the left edge
  // than for the top edge, and lowest in the corner, where both edges take their share.
  EXPECT_LT(at(0, 0), 190);
  EXPECT_LT(at(48, 0), 195);
  EXPECT_LT(at(0, 64), 198);
  // This block stays 32 pixels from every border, far beyond the line's reach, so the blur must
  // give back the flat 200 to within 2.
  for (int r = 32; r < 64; ++r)
    for (int c = 32; c < 96; ++c) ASSERT_LE(std::abs(at(r, c) - 200), 2) << r << ", " << c;
}

}  // namespace
}  // namespace velmo::test
