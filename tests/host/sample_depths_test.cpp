// Every format of more than 8 bits through the built module and the runtime: the same picture
// as an 8-bit format gives the 8-bit result within one 8-bit level in the filtered channels,
// and chroma and alpha come out as they went in; ZvDeblur's noise estimate reads the same
// noise at every depth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/blurred_scene.h"
#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A wide format and the 8-bit format of the same layout.
struct DepthCase {
  PixelFormat wide;
  PixelFormat narrow;
};

const DepthCase kCases[] = {
    {PixelFormat::Y16, PixelFormat::Y8},
    {PixelFormat::Y32, PixelFormat::Y8},
    {PixelFormat::YUV420P16, PixelFormat::YUV420},
    {PixelFormat::YUV422P16, PixelFormat::YUV422},
    {PixelFormat::YUV444PS, PixelFormat::YUV444},
    {PixelFormat::YUVA420P16, PixelFormat::YUVA420},
    {PixelFormat::YUVA444PS, PixelFormat::YUVA444},
    {PixelFormat::RGBP16, PixelFormat::RGBP},
    {PixelFormat::RGBAP16, PixelFormat::RGBAP},
    {PixelFormat::RGBPS, PixelFormat::RGBP},
    {PixelFormat::RGB48, PixelFormat::RGB24},
    {PixelFormat::RGB64, PixelFormat::RGB32},
};

// The byte pattern of the 8-bit picture; a wide format holds sample i of each row as the
// 8-bit sample i: 16 bits as v * 257 (both bytes v), float as v / 255.
Pattern WidePattern(PixelFormat format) {
  if (SampleBytes(format) == 2) {
    return [](int n, int plane, int r, int c) { return NoiseByte(n, plane, r, c / 2); };
  }
  return [](int n, int plane, int r, int c) {
    const float v = NoiseByte(n, plane, r, c / 4) / 255.0f;
    BYTE bytes[4];
    std::memcpy(bytes, &v, 4);
    return bytes[c % 4];
  };
}

// Sample i of a plane's bytes in 8-bit units.
double Sample(PixelFormat format, const std::vector<BYTE>& bytes, size_t i) {
  if (SampleBytes(format) == 2) {
    uint16_t v;
    std::memcpy(&v, &bytes[2 * i], 2);
    return v / 257.0;
  }
  float v;
  std::memcpy(&v, &bytes[4 * i], 4);
  return v * 255.0;
}

// Whether sample i of the plane (storage index p) is one the filters change.
bool IsFilteredSample(PixelFormat format, int p, size_t i) {
  if (p == 3) return false;  // alpha plane
  if (p > 0) return IsPlanarRgb(format);
  return !(format == PixelFormat::RGB64 && i % 4 == 3);  // alpha of packed pixels
}

class SampleDepths : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleDepths, WideFormatsGiveTheNarrowResultAndKeepChromaAndAlpha) {
  ModuleEnvironment module;
  // Rows with slack beyond their bytes, so that pitch and row size must not be confused.
  module.env.SetPitchSlack(24);
  // ZvDeblur with a given noise: its estimate of this pure noise would put the weights at
  // their bounds, whose strong smoothing would hide a fault of the transfer.
  const std::string function = GetParam();
  std::vector<Argument> args{{"x", 3}, {"y", 1}};
  if (function == "ZvRestore") args.push_back({"scale", 0.9f});
  if (function == "ZvDeblur") args.push_back({"noise", 2.0f});
  if (function == "ZvDeblur") args.push_back({"chroma", false});
  for (const DepthCase& c : kCases) {
    SCOPED_TRACE(FormatName(c.wide));
    const PClip narrowSource = MakeClip(module.env, c.narrow, kWidth, kHeight, 1, NoiseByte);
    const PClip wideSource =
        MakeClip(module.env, c.wide, kWidth, kHeight, 1, WidePattern(c.wide));
    const PClip narrow = Call(module.env, GetParam(), narrowSource, args);
    const PClip wide = Call(module.env, GetParam(), wideSource, args);
    EXPECT_EQ(wideSource->GetVideoInfo().pixel_type, wide->GetVideoInfo().pixel_type);

    for (int p = 0; p < PlaneCount(c.wide); ++p) {
      SCOPED_TRACE("plane " + std::to_string(p));
      const int plane = PlaneId(p);
      const std::vector<BYTE> in = PlaneBytes(wideSource, 0, plane, &module.env);
      const std::vector<BYTE> out = PlaneBytes(wide, 0, plane, &module.env);
      const std::vector<BYTE> reference = PlaneBytes(narrow, 0, plane, &module.env);
      ASSERT_EQ(out.size(), reference.size() * SampleBytes(c.wide));
      int filtered = 0;
      for (size_t i = 0; i < reference.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        if (!IsFilteredSample(c.wide, p, i)) {
          ASSERT_EQ(0, std::memcmp(&in[i * SampleBytes(c.wide)], &out[i * SampleBytes(c.wide)],
                                   SampleBytes(c.wide)));
          continue;
        }
        ++filtered;
        // The 8-bit result truncates (ZvDeblur's rounds to nearest); the 16-bit one rounds to
        // 1/257 of a level.
        const int level = reference[i];
        const double centre = function == "ZvDeblur" ? level : level + 0.5;
        if (level != 0 && level != 255) {
          ASSERT_NEAR(centre, Sample(c.wide, out, i), 0.5 + 0.5 / 257 + 2e-3);
        }
      }
      EXPECT_EQ(filtered > 0, p == 0 || (IsPlanarRgb(c.wide) && p < 3));
    }
  }
}

// ZvDeblur's own noise estimate (noise left at its default) on a truly blurred, noisy picture
// of 8-bit levels, and on one of 10-bit steps, each at its own depth and at finer ones: every
// depth gives the levels of the first within one 8-bit level.
TEST(SampleDepthsOfTheNoiseEstimate, DeblurGivesTheSameLevelsAtEveryDepth) {
  ModuleEnvironment module;
  constexpr int kSceneWidth = 128;
  constexpr int kSceneHeight = 96;
  const struct {
    int bits;  // whose steps the picture has
    std::vector<PixelFormat> formats;
  } pictures[] = {
      {8, {PixelFormat::Y8, PixelFormat::Y16, PixelFormat::Y32}},
      {10, {PixelFormat::Y10, PixelFormat::Y16, PixelFormat::Y32}},
  };
  for (const auto& picture : pictures) {
    const std::vector<float> levels =
        NoisyBlurredFrame(kSceneWidth, kSceneHeight, 1.0, picture.bits);
    std::vector<double> reference;
    for (PixelFormat format : picture.formats) {
      SCOPED_TRACE(std::to_string(picture.bits) + "-bit picture as " + FormatName(format));
      const std::vector<uint8_t> stored = StoredSamples(levels, SampleBits(format));
      const size_t rowBytes = stored.size() / kSceneHeight;
      const PClip source =
          MakeClip(module.env, format, kSceneWidth, kSceneHeight, 1,
                   [&](int, int, int r, int c) { return stored[r * rowBytes + c]; });
      const PClip output = Call(module.env, "ZvDeblur", source, {{"x", 3}, {"y", 1}});
      const std::vector<BYTE> plane = PlaneBytes(output, 0, 0, &module.env);
      ASSERT_EQ(plane.size(), stored.size());
      const std::vector<double> result =
          LevelsOfSamples(plane.data(), levels.size(), SampleBits(format));
      if (reference.empty()) reference = result;
      EXPECT_LE(LargestDifference(result, reference), 1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFilter, SampleDepths,
                         ::testing::Values("ZvRestore", "ZvBlur", "ZvDeblur"));

}  // namespace
}  // namespace velmo::test
