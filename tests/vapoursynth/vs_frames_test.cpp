// Whole frames through the module's VapourSynth side: the same pictures as the AviSynth+
// side gives for every format, Deblur's noise estimate alike at every depth, the untouched
// planes shared with the source, the properties kept, interlaced frames refused one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/blurred_scene.h"
#include "tests/support/test_clips.h"
#include "tests/vapoursynth/vs_clips.h"

namespace velmo::vs::test {
namespace {

using velmo::PixelFormat;
using velmo::test::ModuleEnvironment;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 2;

// How a VapourSynth picture is laid out in the AviSynth+ format it is compared with.
enum class Layout {
  SamePlanes,  // planar, planes in the same order, rows top-down
  PlanarRgb,   // planar G, B, R against VapourSynth's R, G, B
  PackedRgb,   // packed B G R pixels, rows bottom-up
};

struct FormatCase {
  const char* name;
  uint32_t vsFormat;
  PixelFormat avsFormat;
  Layout layout;
};

const FormatCase kFormats[] = {
    {"Gray8", pfGray8, PixelFormat::Y8, Layout::SamePlanes},
    {"YUV420P8", pfYUV420P8, PixelFormat::YUV420, Layout::SamePlanes},
    {"YUV422P8", pfYUV422P8, PixelFormat::YUV422, Layout::SamePlanes},
    {"YUV444P8", pfYUV444P8, PixelFormat::YUV444, Layout::SamePlanes},
    {"YUV411P8", pfYUV411P8, PixelFormat::YUV411, Layout::SamePlanes},
    {"RGB24 against planar RGB", pfRGB24, PixelFormat::RGBP, Layout::PlanarRgb},
    {"RGB24 against packed RGB24", pfRGB24, PixelFormat::RGB24, Layout::PackedRgb},
    {"Gray16", pfGray16, PixelFormat::Y16, Layout::SamePlanes},
    {"GrayS", pfGrayS, PixelFormat::Y32, Layout::SamePlanes},
    {"YUV420P10", pfYUV420P10, PixelFormat::YUV420P10, Layout::SamePlanes},
    {"YUV422P12", MakeVideoFormatId(cfYUV, stInteger, 12, 1, 0), PixelFormat::YUV422P12,
     Layout::SamePlanes},
    {"YUV444P16", pfYUV444P16, PixelFormat::YUV444P16, Layout::SamePlanes},
    {"YUV444PS", pfYUV444PS, PixelFormat::YUV444PS, Layout::SamePlanes},
    {"RGB30 against planar RGB", MakeVideoFormatId(cfRGB, stInteger, 10, 0, 0),
     PixelFormat::RGBP10, Layout::PlanarRgb},
    {"RGB48 against packed RGB48", pfRGB48, PixelFormat::RGB48, Layout::PackedRgb},
    {"RGBS against planar RGB", pfRGBS, PixelFormat::RGBPS, Layout::PlanarRgb},
};

struct FilterCase {
  const char* avsName;
  const char* vsName;
  std::vector<velmo::Argument> avsArgs;
  std::function<void(Map&)> vsArgs;
};

// A line with y != 0, whose direction on screen the storage order must not change, a disk, and
// a true blur restored. Made when a test runs: an AVSValue needs the runtime's table.
std::vector<FilterCase> Filters() {
  return {
    {"ZvRestore", "Restore", {{"x", 3}, {"y", 1}, {"scale", 0.4f}},
     [](Map& a) { a.Int("x", 3).Int("y", 1).Float("scale", 0.4f); }},
    {"ZvBlur", "Blur", {{"x", 3}, {"y", -2}}, [](Map& a) { a.Int("x", 3).Int("y", -2); }},
    {"ZvBlur", "Blur", {{"line", false}, {"x", 3}, {"spike", 0.2f}},
     [](Map& a) { a.Int("line", 0).Int("x", 3).Float("spike", 0.2f); }},
    {"ZvDeblur", "Deblur", {{"x", 3}, {"y", 1}, {"iter", 2}},
     [](Map& a) { a.Float("x", 3).Float("y", 1).Int("iter", 2); }},
  };
}

// Where sample column s of row r (memory order) of AviSynth+ plane storage index i is in the
// VapourSynth picture.
struct Position {
  int plane;
  int row;
  int column;
};
Position VsPosition(Layout layout, int i, int r, int s) {
  switch (layout) {
    case Layout::PlanarRgb: return {i == 0 ? 1 : i == 1 ? 2 : 0, r, s};
    case Layout::PackedRgb: return {2 - s % 3, kHeight - 1 - r, s / 3};
    default: return {i, r, s};
  }
}

// Byte b of a sample of value v as format stores it.
BYTE SampleByte(const VSVideoFormat& format, double v, int b) {
  uint8_t bytes[4];
  if (format.sampleType == stFloat) {
    const float f = static_cast<float>(v);
    std::memcpy(bytes, &f, 4);
  } else {
    const uint16_t u = static_cast<uint16_t>(v);
    std::memcpy(bytes, &u, 2);
  }
  return bytes[b];
}

// The sample at p as format stores it.
double ReadSample(const VSVideoFormat& format, const BYTE* p) {
  if (format.sampleType == stFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  if (format.bytesPerSample == 2) {
    uint16_t u;
    std::memcpy(&u, p, 2);
    return u;
  }
  return *p;
}

class VsFrames : public VsModuleTest {
 protected:
  ModuleEnvironment avs;
};

TEST_F(VsFrames, GiveTheAviSynthPicturesInEveryFormat) {
  for (const FormatCase& f : kFormats) {
    const VSVideoFormat format = Format(f.vsFormat);
    const int bytes = format.bytesPerSample;
    // One level of the sample's own scale; floats are carried as levels of 8 bits.
    const double level = format.sampleType == stFloat ? 1.0 / 255 : 1.0;
    const SamplePattern pattern = NoiseSamples(format);
    NodeRef source = MakeClip(format, kWidth, kHeight, kFrames, pattern);
    const PClip avsSource = velmo::test::MakeClip(
        avs.env, f.avsFormat, kWidth, kHeight, kFrames, [&](int n, int plane, int r, int c) {
          const Position at = VsPosition(f.layout, PlaneIndex(plane), r, c / bytes);
          return SampleByte(format, pattern(n, at.plane, at.row, at.column), c % bytes);
        });
    for (const FilterCase& filter : Filters()) {
      SCOPED_TRACE(std::string(f.name) + " " + filter.vsName + " " +
                   std::to_string(filter.avsArgs.size()));
      CallResult vs = Call(filter.vsName, source.get(), filter.vsArgs);
      ASSERT_EQ(vs.error, "");
      const PClip avsFiltered = velmo::test::Call(avs.env, filter.avsName, avsSource,
                                                  filter.avsArgs);
      for (int n = 0; n < kFrames; ++n) {
        FrameRef out = GetFrame(vs.node.get(), n);
        ASSERT_NE(out, nullptr);
        std::vector<std::vector<double>> vsPlanes;
        for (int p = 0; p < format.numPlanes; ++p) vsPlanes.push_back(PlaneSamples(out.get(), p));
        // Every sample of the AviSynth+ picture against its VapourSynth counterpart, to one
        // level: the two sides plan their transforms separately.
        size_t compared = 0;
        double worst = 0;
        PVideoFrame avsFrame = avsFiltered->GetFrame(n, &avs.env);
        for (int i = 0; i < PlaneCount(f.avsFormat); ++i) {
          const int plane = PlaneId(i);
          const BYTE* base = avsFrame->GetReadPtr(plane);
          for (int r = 0; r < avsFrame->GetHeight(plane); ++r) {
            for (int s = 0; s < avsFrame->GetRowSize(plane) / bytes; ++s) {
              const Position at = VsPosition(f.layout, i, r, s);
              const int width = api()->getFrameWidth(out.get(), at.plane);
              const double v = vsPlanes[at.plane][at.row * width + at.column];
              const double a = ReadSample(format, base + r * avsFrame->GetPitch(plane) + s * bytes);
              worst = std::max(worst, std::abs(v - a));
              ++compared;
            }
          }
        }
        EXPECT_LE(worst, level) << "frame " << n;
        size_t vsSamples = 0;
        for (const std::vector<double>& plane : vsPlanes) vsSamples += plane.size();
        EXPECT_EQ(compared, vsSamples);
        EXPECT_TRUE(TestHost::GuardsIntact(out.get()));
      }
    }
  }
}

// Deblur's own noise estimate (noise left at its default) on a truly blurred, noisy picture of
// 8-bit levels, and on one of 10-bit steps, each at its own depth and at finer ones: every
// depth gives the levels of the first within one 8-bit level.
TEST_F(VsFrames, DeblurGivesTheSameLevelsAtEveryDepth) {
  constexpr int kSceneWidth = 128;
  constexpr int kSceneHeight = 96;
  const uint32_t gray10 = MakeVideoFormatId(cfGray, stInteger, 10, 0, 0);
  const struct {
    int bits;  // whose steps the picture has
    std::vector<uint32_t> formats;
  } pictures[] = {
      {8, {pfGray8, pfGray16, pfGrayS}},
      {10, {gray10, pfGray16, pfGrayS}},
  };
  for (const auto& picture : pictures) {
    const std::vector<float> levels =
        velmo::test::NoisyBlurredFrame(kSceneWidth, kSceneHeight, 1.0, picture.bits);
    std::vector<double> reference;
    for (uint32_t id : picture.formats) {
      const VSVideoFormat format = Format(id);
      SCOPED_TRACE(std::to_string(picture.bits) + "-bit picture as " + FormatName(format));
      NodeRef source = MakeClip(format, kSceneWidth, kSceneHeight, 1, [&](int, int, int r, int c) {
        return velmo::test::StoredSample(levels[static_cast<size_t>(r) * kSceneWidth + c],
                                         format.bitsPerSample);
      });
      CallResult deblurred =
          Call("Deblur", source.get(), [](Map& a) { a.Float("x", 3).Float("y", 1); });
      ASSERT_EQ(deblurred.error, "");
      FrameRef out = GetFrame(deblurred.node.get(), 0);
      ASSERT_NE(out, nullptr);
      const double toLevels =
          format.sampleType == stFloat ? 255.0 : 255.0 / ((1 << format.bitsPerSample) - 1);
      std::vector<double> result = PlaneSamples(out.get(), 0);
      ASSERT_EQ(result.size(), levels.size());
      for (double& v : result) v *= toLevels;
      if (reference.empty()) reference = result;
      EXPECT_LE(velmo::test::LargestDifference(result, reference), 1.0);
    }
  }
}

TEST_F(VsFrames, ShareTheChromaPlanesOfTheSource) {
  const uint32_t formats[] = {pfYUV420P8, pfYUV411P8, pfYUV444P8, pfRGB24, pfGray8};
  for (uint32_t id : formats) {
    const VSVideoFormat format = Format(id);
    SCOPED_TRACE(FormatName(format));
    NodeRef source = MakeClip(format, kWidth, kHeight, 1, NoiseSamples(format));
    CallResult restored = Call("Restore", source.get());
    ASSERT_EQ(restored.error, "");
    FrameRef in = GetFrame(source.get(), 0);
    FrameRef out = GetFrame(restored.node.get(), 0);
    EXPECT_NE(api()->getReadPtr(out.get(), 0), api()->getReadPtr(in.get(), 0));
    for (int p = 1; p < format.numPlanes; ++p) {
      SCOPED_TRACE(p);
      // Chroma is the source's very plane; RGB's planes are all filtered into fresh ones.
      if (format.colorFamily == cfYUV) {
        EXPECT_EQ(api()->getReadPtr(out.get(), p), api()->getReadPtr(in.get(), p));
      } else {
        EXPECT_NE(api()->getReadPtr(out.get(), p), api()->getReadPtr(in.get(), p));
        EXPECT_NE(PlaneSamples(out.get(), p), PlaneSamples(in.get(), p));
      }
    }
  }
}

TEST_F(VsFrames, KeepTheFramesProperties) {
  const VSVideoFormat format = Format(pfYUV420P8);
  NodeRef source = MakeClip(format, kWidth, kHeight, 2, NoiseSamples(format),
                            [&](int n, VSMap* props) {
                              Map m = Map::Borrowed(api(), props);
                              m.Int("_Matrix", 1).Int("_ColorRange", 1).Int("_FieldBased", 0);
                              m.Int("_SARNum", 10 + n).Int("_SARDen", 11);
                              m.Float("_AbsoluteTime", 0.04 * n).Data("_PictType", n ? "P" : "I");
                              m.Int("Counts", 1).Int("Counts", 2);  // an array
                            });
  CallResult blurred = Call("Blur", source.get());
  ASSERT_EQ(blurred.error, "");
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    FrameRef in = GetFrame(source.get(), n);
    FrameRef out = GetFrame(blurred.node.get(), n);
    const VSMap* a = api()->getFramePropertiesRO(in.get());
    const VSMap* b = api()->getFramePropertiesRO(out.get());
    ASSERT_EQ(api()->mapNumKeys(b), api()->mapNumKeys(a));
    for (int k = 0; k < api()->mapNumKeys(a); ++k) {
      const char* key = api()->mapGetKey(a, k);
      SCOPED_TRACE(key);
      ASSERT_EQ(api()->mapGetType(b, key), api()->mapGetType(a, key));
      ASSERT_EQ(api()->mapNumElements(b, key), api()->mapNumElements(a, key));
      for (int i = 0; i < api()->mapNumElements(a, key); ++i) {
        int e = 0;
        switch (api()->mapGetType(a, key)) {
          case ptInt:
            EXPECT_EQ(api()->mapGetInt(b, key, i, &e), api()->mapGetInt(a, key, i, &e));
            break;
          case ptFloat:
            EXPECT_EQ(api()->mapGetFloat(b, key, i, &e), api()->mapGetFloat(a, key, i, &e));
            break;
          default:
            EXPECT_STREQ(api()->mapGetData(b, key, i, &e), api()->mapGetData(a, key, i, &e));
        }
      }
    }
  }
}

TEST_F(VsFrames, RefuseInterlacedFramesOneByOne) {
  const VSVideoFormat format = Format(pfYUV420P8);
  // Frame 0 says nothing, 1 is top field first, 2 bottom field first, 3 progressive, 4 a
  // single field (of the top field), 5 a single field still carrying its frame's order.
  NodeRef source = MakeClip(format, kWidth, kHeight, 6, NoiseSamples(format),
                            [&](int n, VSMap* props) {
                              Map m = Map::Borrowed(api(), props);
                              if (n == 1) m.Int("_FieldBased", 2);
                              if (n == 2) m.Int("_FieldBased", 1);
                              if (n == 3) m.Int("_FieldBased", 0);
                              if (n == 4) m.Int("_Field", 1);
                              if (n == 5) m.Int("_Field", 0).Int("_FieldBased", 1);
                            });
  CallResult restored = Call("Restore", source.get());
  ASSERT_EQ(restored.error, "");
  const char* const expected[] = {
      "",
      "Restore: frame 1 is interlaced (_FieldBased 2): separate its fields first "
      "(std.SeparateFields), or mark it progressive (_FieldBased 0)",
      "Restore: frame 2 is interlaced (_FieldBased 1): separate its fields first "
      "(std.SeparateFields), or mark it progressive (_FieldBased 0)",
      "", "", ""};
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(FrameError(restored.node.get(), n), expected[n]);
  }
  // Deblur, like ZvDeblur, takes interlaced frames as they are.
  CallResult deblurred = Call("Deblur", source.get());
  ASSERT_EQ(deblurred.error, "");
  EXPECT_EQ(FrameError(deblurred.node.get(), 1), "");
  // A filter after it gets the error of its input frame, unchanged.
  CallResult blurred = Call("Blur", restored.node.get());
  ASSERT_EQ(blurred.error, "");
  EXPECT_EQ(FrameError(blurred.node.get(), 1), expected[1]);
  EXPECT_EQ(FrameError(blurred.node.get(), 3), "");
}

}  // namespace
}  // namespace velmo::vs::test
