// The module as the host sees it: its entry point, registration and the checks the
// functions make on their input clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/error.h"
#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

BYTE Grey(int, int, int, int) { return 128; }

TEST(Module, LoadsAndDescribesItself) {
  ModuleEnvironment module;
  EXPECT_EQ(module.description, "Velmo  Plugin");
}

TEST(Module, RegistersEveryFunctionWithItsParameters) {
  ModuleEnvironment module;
  std::vector<FunctionInfo> functions = module.env.Functions();
  auto params = [&](const std::string& name) {
    auto it = std::find_if(functions.begin(), functions.end(),
                           [&](const FunctionInfo& f) { return f.name == name; });
    return it == functions.end() ? std::string("(missing)") : it->params;
  };
  EXPECT_EQ(params("ZvRestore"), "c[line]b[wn]f[x]i[y]i[scale]f[fr]f");
  EXPECT_EQ(params("ZvBlur"), "c[line]b[x]i[y]i[spike]f");
  EXPECT_EQ(params("ZvDeblur"), "c[line]b[x]f[y]f[noise]f[prior]s[iter]i[sigma]f[kernel]s[chroma]b");
}

// The host asks each new filter for its threading mode with hint 509: both answer 1 (one
// instance, called from several threads at once) and 0 to every other hint.
TEST(Module, AnswersTheMtModeQueryWithNice) {
  ModuleEnvironment module;
  const PClip clip = MakeClip(module.env, PixelFormat::YUV420, 64, 48, 1, Grey);
  for (const char* function : {"ZvRestore", "ZvBlur"}) {
    SCOPED_TRACE(function);
    const PClip filter = Call(module.env, function, clip, {{"x", 2}, {"y", 2}});
    EXPECT_EQ(filter->SetCacheHints(509, 0), 1);
    for (int hint : {0, 1, 2, 3, 508, 510, -509})
      EXPECT_EQ(filter->SetCacheHints(hint, 0), 0) << "hint " << hint;
  }
}

struct ClipCase {
  const char* what;
  PixelFormat format;
  int width;
  int height;
  bool fieldBased;
  const char* restoreMessage;
  const char* blurMessage;
};

constexpr const char* kRestoreSize = "ZvRestore:Frame width and height must be  divisible by 4";
constexpr const char* kBlurSize = "ZvBlur:Frame width and height must be  divisible by 4";
constexpr const char* kRestoreFields =
    "ZvRestore:Input must be field separated. If separated use assumefieldbased().If not "
    "please use assume framebased() and separatefields()";
constexpr const char* kBlurFields =
    "ZvBlur:Input must be fieldseparated.Please use assume framebased() and separatefields()";

TEST(Module, ChecksTheInputClipInOrder) {
  const ClipCase cases[] = {
      {"width 722", PixelFormat::Y8, 722, 48, true, kRestoreSize, kBlurSize},
      {"height 46", PixelFormat::RGB24, 64, 46, true, kRestoreSize, kBlurSize},
      {"YUY2 width 66", PixelFormat::YUY2, 66, 48, true, kRestoreSize, kBlurSize},
      {"frame-based", PixelFormat::YUV420, 64, 48, false, kRestoreFields, kBlurFields},
      {"bad size before frame-based", PixelFormat::RGB32, 62, 48, false, kRestoreSize,
       kBlurSize},
      {"accepted", PixelFormat::YUV411, 64, 48, true, "", ""},
  };
  ModuleEnvironment module;
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    PClip clip = MakeClip(module.env, c.format, c.width, c.height, 1, Grey, c.fieldBased);
    EXPECT_EQ(CallError(module.env, "ZvRestore", clip), c.restoreMessage);
    EXPECT_EQ(CallError(module.env, "ZvBlur", clip, {{"x", 2}, {"y", 2}}), c.blurMessage);
  }
}

// A clip without picture, as a script makes with BlankClip(width=0, height=8), is refused by
// every function with a message that says so, before anything divides by its sides. The
// runtime makes no such clip itself; the module sees only its description.
TEST(Module, RefusesAClipWithoutPicture) {
  const struct {
    const char* what;
    PixelFormat format;
    int width;
    int height;
    bool fieldBased;
    const char* message;  // after the function's name
  } cases[] = {
      {"0x0", PixelFormat::RGB32, 0, 0, true, ": the clip has no picture (width 0, height 0)"},
      {"0x0 frame-based", PixelFormat::RGB32, 0, 0, false,
       ": the clip has no picture (width 0, height 0)"},
      {"64x0", PixelFormat::YUV420, 64, 0, false,
       ": the clip has no picture (width 64, height 0)"},
      {"0x8", PixelFormat::YUV420, 0, 8, true, ": the clip has no picture (width 0, height 8)"},
      {"Y8 0x16", PixelFormat::Y8, 0, 16, true,
       ": the clip has no picture (width 0, height 16)"},
  };
  ModuleEnvironment module;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VideoInfo vi = MakeVideoInfo(c.format, 64, 48, 25, 1, 10);
    vi.width = c.width;
    vi.height = c.height;
    PClip clip(new DescribedClip(vi));
    if (c.fieldBased) clip = Call(module.env, "AssumeFieldBased", clip);
    EXPECT_EQ(CallError(module.env, "ZvRestore", clip), "ZvRestore" + std::string(c.message));
    // A line within every range a picture of this height would allow.
    EXPECT_EQ(CallError(module.env, "ZvBlur", clip, {{"x", 0}, {"y", 2}}),
              "ZvBlur" + std::string(c.message));
    EXPECT_EQ(CallError(module.env, "ZvDeblur", clip), "ZvDeblur" + std::string(c.message));
  }
}

// The colour test comes first, so an unsupported format is reported before a bad size.
TEST(Module, RefusesAnUnsupportedFormatFirst) {
  ModuleEnvironment module;
  VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 64, 48, 25, 1, 1);
  vi.pixel_type = 0;  // no colour format at all
  vi.width = 66;
  PClip clip(new DescribedClip(vi));
  EXPECT_EQ(CallError(module.env, "ZvRestore", clip),
            "ZvRestore: This color format is not supported here");
  EXPECT_EQ(CallError(module.env, "ZvBlur", clip), "zvBlur: This color format is not supported here");
}

// Formats of the planar, RGB and YUY2 families pass the host's own family tests; the functions
// take those the filters handle and name and refuse the others themselves, before any other
// check. Only the description is used, so a clip of any pixel type will do.
TEST(Module, RefusesFormatsTheFiltersDoNotTake) {
  const struct {
    unsigned pixelType;
    const char* restoreMessage;  // "" when the clip is taken
  } cases[] = {
      {0xA0010309u, "ZvRestore: 16-bit planar YUV 4:1:1 is not supported; use an 8-bit format "
                    "such as YV411"},
      {0x88050309u, "ZvRestore: 10-bit planar YUVA 4:1:1 is not supported; use an 8-bit format "
                    "such as YV411"},
      {0x60010004u, "ZvRestore: 16-bit packed YUV 4:2:2 is not supported; use an 8-bit format "
                    "such as YUY2"},
      {0x50020001u, "ZvRestore: 32-bit float packed RGB is not supported; use an 8-bit format "
                    "such as RGB24"},
      {0x50050002u, "ZvRestore: 10-bit packed RGBA is not supported; use an 8-bit format such "
                    "as RGB32"},
      {0xA0000003u, "ZvRestore: 8-bit planar YUV 4:4:0 is not supported; use an 8-bit format "
                    "such as YV12"},
      {0xA0000103u, "ZvRestore: 8-bit planar YUV with chroma subsampled 1x4 is not supported; "
                    "use an 8-bit format such as YV12"},
      // A sample size code that means nothing: no format at all.
      {0xA0030008u, "ZvRestore: This color format is not supported here"},
      // Taken: a wide format of each layout, and 4:2:0 with its chroma placement bits set.
      {0xA0050008u, ""},
      {0xE0010000u, ""},
      {0x8802030Bu, ""},
      {0x90020002u, ""},
      {0x50010001u, ""},
      {0xA0100008u, ""},
  };
  ModuleEnvironment module;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixelType));
    VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 64, 48, 25, 1, 1);
    SetFieldBased(vi, true);
    vi.pixel_type = static_cast<int>(c.pixelType);
    EXPECT_EQ(CallError(module.env, "ZvRestore", PClip(new DescribedClip(vi))),
              c.restoreMessage);
    // ZvBlur names itself as in its other messages; the format comes before the size.
    std::string blurMessage = c.restoreMessage;
    if (!blurMessage.empty()) blurMessage.replace(0, 9, "ZvBlur");
    if (blurMessage == "ZvBlur: This color format is not supported here") blurMessage[0] = 'z';
    vi.width = 66;
    SetFieldBased(vi, false);
    EXPECT_EQ(CallError(module.env, "ZvBlur", PClip(new DescribedClip(vi))),
              blurMessage.empty() ? kBlurSize : blurMessage);
  }
}

}  // namespace
}  // namespace velmo::test
