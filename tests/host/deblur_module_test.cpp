// ZvDeblur through the built module and the runtime: clips of any size, frame- or field-based,
// its arguments by name, the direction of a line in RGB, and its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

// Frame-based clips of sizes no multiple of 4 (as small as the format allows) are taken and
// keep their size; a flat picture comes back unchanged.
TEST(ZvDeblurModule, AnySizeFrameOrFieldBased) {
  ModuleEnvironment module;
  struct Case {
    PixelFormat format;
    int width, height;
    bool fieldBased;
  } const cases[] = {{PixelFormat::Y8, 37, 23, false}, {PixelFormat::Y8, 1, 1, false},
                     {PixelFormat::RGB24, 13, 7, false}, {PixelFormat::YUV420, 30, 18, true},
                     {PixelFormat::YUY2, 6, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatName(c.format) << " " << c.width << "x"
                                    << c.height);
    auto flat = [](int, int, int, int) { return BYTE(90); };
    const PClip source = MakeClip(module.env, c.format, c.width, c.height, 1, flat, c.fieldBased);
    const PClip output = Call(module.env, "ZvDeblur", source, {{"x", 3}, {"y", 1}});
    EXPECT_EQ(output->GetVideoInfo().width, c.width);
    EXPECT_EQ(output->GetVideoInfo().height, c.height);
    EXPECT_EQ(FrameBytes(output, 0, &module.env), FrameBytes(source, 0, &module.env));
  }
}

TEST(ZvDeblurModule, ArgumentsByNameAndTheirMessages) {
  ModuleEnvironment module;
  const PClip clip = MakeClip(module.env, PixelFormat::Y8, 40, 30, 1, NoiseByte, false);
  const struct {
    std::vector<Argument> args;
    const char* message;
  } cases[] = {
      {{}, ""},
      {{{"line", false}, {"x", 4}, {"noise", 2.5f}, {"prior", "smooth"}}, ""},
      {{{"x", 6}, {"y", -2}, {"prior", "Sparse"}, {"iter", 3}}, ""},
      {{{"x", 51}}, "ZvDeblur: x must be between 0 and 50"},
      {{{"x", 0}, {"y", 0}}, "ZvDeblur: a line needs x or y other than 0"},
      {{{"noise", 300.0f}},
       "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)"},
      {{{"prior", "l1"}}, "ZvDeblur: prior must be \"sparse\" or \"smooth\""},
      {{{"iter", 21}}, "ZvDeblur: iter must be between 0 and 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(CallError(module.env, "ZvDeblur", clip, c.args), c.message);
  }
}

// A kernel file named by the script: read by the module, the L it holds restored as given (not
// as its half-turn), refusals naming the file.
TEST(ZvDeblurModule, KernelFromAFile) {
  ModuleEnvironment module;
  // Names of this process's own: the test runs through both AviSynth+ interfaces at once.
  const std::string dir = testing::TempDir() + "velmo_kernel_" + std::to_string(getpid()) + "_";
  const std::string l = dir + "l.txt";
  const std::string turned = dir + "turned.txt";
  std::ofstream(l) << "1 0 0\n1 0 0\n1 1 1\n";
  std::ofstream(turned) << "1 1 1\n0 0 1\n0 0 1\n";
  const PClip clip = MakeClip(module.env, PixelFormat::Y8, 40, 30, 1, NoiseByte, false);
  const PClip a = Call(module.env, "ZvDeblur", clip, {{"kernel", l.c_str()}});
  const PClip b = Call(module.env, "ZvDeblur", clip, {{"kernel", turned.c_str()}});
  EXPECT_NE(FrameBytes(a, 0, &module.env), FrameBytes(clip, 0, &module.env));
  EXPECT_NE(FrameBytes(a, 0, &module.env), FrameBytes(b, 0, &module.env));
  const std::string missing = dir + "missing.png";
  EXPECT_EQ(CallError(module.env, "ZvDeblur", clip, {{"kernel", missing.c_str()}}),
            "ZvDeblur: cannot open the kernel file " + missing + ": No such file or directory");
  // Any shape argument named beside a kernel, at its default too; an empty kernel is none.
  for (const Argument& shape : std::vector<Argument>{{"x", 3}, {"x", 2.0f}, {"line", true}}) {
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(CallError(module.env, "ZvDeblur", clip, {{"kernel", l.c_str()}, shape}),
              "ZvDeblur: a kernel is the whole blur: give no line, x, y or sigma with it");
  }
  EXPECT_NO_THROW(Call(module.env, "ZvDeblur", clip, {{"kernel", ""}, {"x", 2.0f}}));
  std::remove(l.c_str());
  std::remove(turned.c_str());
}

// YUV's chroma is restored by default and copied with chroma=false; the luma is the same
// either way. YUY2's chroma bytes sit between its luma bytes.
TEST(ZvDeblurModule, RestoresChromaUnlessToldNot) {
  ModuleEnvironment module;
  for (PixelFormat format : {PixelFormat::YUV420, PixelFormat::YUV422, PixelFormat::YUV411,
                             PixelFormat::YUV444, PixelFormat::YUY2}) {
    SCOPED_TRACE(static_cast<int>(format));
    const PClip source = MakeClip(module.env, format, 64, 48, 1, NoiseByte);
    const PClip both = Call(module.env, "ZvDeblur", source, {{"x", 3}, {"y", 1}});
    const PClip luma =
        Call(module.env, "ZvDeblur", source, {{"x", 3}, {"y", 1}, {"chroma", false}});
    const std::vector<BYTE> in = PlaneBytes(source, 0, 0, &module.env);
    const std::vector<BYTE> a = PlaneBytes(both, 0, 0, &module.env);
    const std::vector<BYTE> b = PlaneBytes(luma, 0, 0, &module.env);
    if (format == PixelFormat::YUY2) {
      int chromaChanged = 0;
      for (size_t i = 0; i < in.size(); ++i) {
        if (i % 2 == 0) {
          ASSERT_EQ(a[i], b[i]) << "luma byte " << i;
        } else {
          ASSERT_EQ(b[i], in[i]) << "copied chroma byte " << i;
          chromaChanged += a[i] != in[i];
        }
      }
      EXPECT_GT(chromaChanged, static_cast<int>(in.size()) / 4);
      continue;
    }
    EXPECT_EQ(a, b);
    for (int plane : {PLANAR_U, PLANAR_V}) {
      const std::vector<BYTE> chromaIn = PlaneBytes(source, 0, plane, &module.env);
      const std::vector<BYTE> restored = PlaneBytes(both, 0, plane, &module.env);
      EXPECT_EQ(PlaneBytes(luma, 0, plane, &module.env), chromaIn);
      int changed = 0;
      for (size_t i = 0; i < chromaIn.size(); ++i) changed += restored[i] != chromaIn[i];
      EXPECT_GT(changed, static_cast<int>(chromaIn.size()) / 2);
    }
  }
}

// The same bytes as a Y8 plane and as each channel of RGB24 (stored bottom-up): the RGB line
// of y = 4 is the plane's line of y = -4.
TEST(ZvDeblurModule, RgbLineMatchesTheMirroredLineOnLuma) {
  ModuleEnvironment module;
  auto plane = [](int n, int, int r, int c) { return NoiseByte(n, 0, r, c); };
  auto rgb = [](int n, int, int r, int c) { return NoiseByte(n, 0, r, c / 3); };
  const PClip luma = Call(module.env, "ZvDeblur",
                          MakeClip(module.env, PixelFormat::Y8, 96, 64, 1, plane, false),
                          {{"x", 5}, {"y", -4}});
  const PClip colour = Call(module.env, "ZvDeblur",
                            MakeClip(module.env, PixelFormat::RGB24, 96, 64, 1, rgb, false),
                            {{"x", 5}, {"y", 4}});
  const std::vector<BYTE> l = PlaneBytes(luma, 0, 0, &module.env);
  const std::vector<BYTE> c = PlaneBytes(colour, 0, 0, &module.env);
  ASSERT_EQ(c.size(), 3 * l.size());
  for (size_t i = 0; i < c.size(); ++i) ASSERT_LE(std::abs(c[i] - l[i / 3]), 1) << "byte " << i;
}

}  // namespace
}  // namespace velmo::test
