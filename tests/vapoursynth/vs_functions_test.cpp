// The module's VapourSynth side as a script sees it: the plugin it declares, the functions it
// registers, and the errors of their arguments and input clips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/test_clips.h"
#include "tests/vapoursynth/vs_clips.h"

namespace velmo::vs::test {
namespace {

// Compares the plugin's record in the host with a fixed table. Scripts depend on these names and
// argument strings, so renaming, reordering or retyping an argument has to be matched in the
// table.
TEST_F(VsModuleTest, DeclaresThePluginAndRegistersItsFunctions) {
  const PluginRecord* plugin = host.FindPlugin("velmo");
  // Stops the test on a null record, since the lines below dereference it.
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->identifier, "org.velmo.plugin");
  // The oldest host it targets refuses anything newer than API 4.0.
  EXPECT_EQ(plugin->apiVersion, 0x00040000);
  // Flags of 0 leave out pcModifiable, so the host accepts no further functions for this plugin
  // once loading is over.
  EXPECT_EQ(plugin->flags, 0);
  struct Expected {
    const char* name;
    const char* arguments;
  };
  // The rows stand in registration order, because the loop below pairs them with the plugin's
  // functions by index. The type of x differs on purpose between rows: it is int in Restore and
  // Blur but float in Deblur, which is why the argument table refuses x 3.0 for Restore and an
  // integer x 3 for Deblur.
  const Expected expected[] = {
      {"Restore",
       "clip:vnode;line:int:opt;wn:float:opt;x:int:opt;y:int:opt;scale:float:opt;fr:float:opt;"},
      {"Blur", "clip:vnode;line:int:opt;x:int:opt;y:int:opt;spike:float:opt;"},
      {"Deblur",
       "clip:vnode;line:int:opt;x:float:opt;y:float:opt;noise:float:opt;prior:data:opt;"
       "iter:int:opt;sigma:float:opt;kernel:data:opt;chroma:int:opt;"},
  };
  // Has to be an assertion that ends the test: with fewer registered functions than rows,
  // functions[i] below would run past the end.
  ASSERT_EQ(plugin->functions.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(plugin->functions[i].name, expected[i].name);
    // Compared character for character, so even a changed order of arguments or a lost ":opt"
    // fails.
    EXPECT_EQ(plugin->functions[i].arguments, expected[i].arguments);
    EXPECT_EQ(plugin->functions[i].returnType, "clip:vnode;");
  }
}

// Loads the module's path again and looks for the refusal inside the returned text. It searches
// rather than compares, so whatever the host writes around that phrase does not matter. The
// identifier in brackets shows which loaded plugin the second load collided with.
TEST_F(VsModuleTest, TheSameLibraryLoadsOnlyOnce) {
  EXPECT_NE(host.LoadPlugin(velmo::test::ModulePath()).find("already loaded (org.velmo.plugin)"),
            std::string::npos);
}

// One call on a good clip: set adds the arguments under test to the call's map, and message is the
// whole error expected back. An argument that set leaves out keeps the function's default.
struct ArgumentCase {
  const char* what;
  const char* function;
  std::function<void(Map&)> set;
  const char* message;  // "" when the call succeeds
};

// Every ordered comparison with NaN is false, so a check of the form "v < low or v > high" would
// let it through. The rows for wn and spike that use it demand the same range message as an
// ordinary value out of range.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every message is the AviSynth+ function's in the host's style: the name in the namespace,
// a colon and one space, single spaces, a sentence's first word in lower case. The host's own
// checks of the argument string answer in its words.
const ArgumentCase kArgumentCases[] = {
    {"Restore defaults", "Restore", [](Map&) {}, ""},
    {"wn below", "Restore", [](Map& a) { a.Float("wn", 0.00009); },
     "Restore: wn value must be between 0.0001 and 0.99 only"},
    {"wn above", "Restore", [](Map& a) { a.Float("wn", 0.991); },
     "Restore: wn value must be between 0.0001 and 0.99 only"},
    {"wn NaN", "Restore", [](Map& a) { a.Float("wn", kNaN); },
     "Restore: wn value must be between 0.0001 and 0.99 only"},
    {"wn 0.99", "Restore", [](Map& a) { a.Float("wn", 0.99); }, ""},
    {"x 51", "Restore", [](Map& a) { a.Int("x", 51); },
     "Restore: value of x must be between zero and 50"},
    {"x -1", "Restore", [](Map& a) { a.Int("x", -1); },
     "Restore: value of x must be between zero and 50"},
    {"x beyond int", "Restore", [](Map& a) { a.Int("x", int64_t{1} << 40); },
     "Restore: value of x must be between zero and 50"},
    {"x 2^32 + 3 is not 3", "Restore", [](Map& a) { a.Int("x", (int64_t{1} << 32) + 3); },
     "Restore: value of x must be between zero and 50"},
    {"y -51", "Restore", [](Map& a) { a.Int("y", -51); },
     "Restore: value of y must be between -50 and 50"},
    {"line with x and y 0", "Restore", [](Map& a) { a.Int("x", 0).Int("y", 0); },
     "Restore: only one of x and y can be zero"},
    {"disk of radius 0", "Restore", [](Map& a) { a.Int("line", 0).Int("x", 0).Int("y", 0); },
     ""},
    {"scale 0", "Restore", [](Map& a) { a.Float("scale", 0.0); },
     "Restore: scale should be between 0.000001 and 1000000"},
    {"fr 40.01", "Restore", [](Map& a) { a.Float("fr", 40.01); },
     "Restore: fr value must be between 0.01 and 39.99"},
    {"fr 40", "Restore", [](Map& a) { a.Float("fr", 40.0); }, ""},
    {"fr too small for the frame", "Restore", [](Map& a) { a.Float("fr", 0.01); },
     "Restore: fr is too small for this frame size: the border (fr x 48 / 200) must be at "
     "least 1 pixel; use fr of at least 4.17"},
    {"x given as a float", "Restore", [](Map& a) { a.Float("x", 3.0); },
     "Restore: argument x is not of the correct type"},
    {"unknown argument", "Restore", [](Map& a) { a.Int("radius", 3); },
     "Restore: no argument(s) named radius"},
    {"Blur defaults", "Blur", [](Map&) {}, ""},
    {"line x 9", "Blur", [](Map& a) { a.Int("x", 9); }, "Blur: x must be between 0 and 8"},
    {"line y 7", "Blur", [](Map& a) { a.Int("y", 7); },
     "Blur: y must be between plus minus 6"},
    {"line x and y below 2", "Blur", [](Map& a) { a.Int("x", 1).Int("y", -1); },
     "Blur: absolute value of only one of x or y can be less than 2"},
    {"disk radius 0", "Blur", [](Map& a) { a.Int("line", 0).Int("x", 0); },
     "Blur: x being radius must be between 1 and 6"},
    {"disk radius 7", "Blur", [](Map& a) { a.Int("line", 0).Int("x", 7); },
     "Blur: x being radius must be between 1 and 6"},
    {"disk ignores y", "Blur", [](Map& a) { a.Int("line", 0).Int("x", 6).Int("y", 1000); },
     ""},
    {"spike 0.51", "Blur", [](Map& a) { a.Float("spike", 0.51); },
     "Blur: value of spike must be 0.0 to 0.5 only"},
    {"spike NaN", "Blur", [](Map& a) { a.Float("spike", kNaN); },
     "Blur: value of spike must be 0.0 to 0.5 only"},
    {"Deblur defaults", "Deblur", [](Map&) {}, ""},
    {"Deblur x 51", "Deblur", [](Map& a) { a.Float("x", 51); },
     "Deblur: x must be between 0 and 50"},
    {"Deblur x 50.01", "Deblur", [](Map& a) { a.Float("x", 50.01); },
     "Deblur: x must be between 0 and 50"},
    {"Deblur prior in capitals", "Deblur", [](Map& a) { a.Data("prior", "SMOOTH"); }, ""},
    {"Deblur prior unknown", "Deblur", [](Map& a) { a.Data("prior", "fancy"); },
     "Deblur: prior must be \"sparse\" or \"smooth\""},
    {"Deblur prior with a NUL", "Deblur",
     [](Map& a) { a.Data("prior", std::string("smooth\0x", 8)); },
     "Deblur: prior must be \"sparse\" or \"smooth\""},
    {"Deblur iter 0", "Deblur", [](Map& a) { a.Int("iter", 0); }, ""},
    {"Deblur iter -1", "Deblur", [](Map& a) { a.Int("iter", -1); },
     "Deblur: iter must be between 0 and 20"},
    {"Deblur fractional sizes and sigma", "Deblur",
     [](Map& a) { a.Float("x", 3.5).Float("y", -0.5).Float("sigma", 1.0); }, ""},
    {"Deblur x given as an int", "Deblur", [](Map& a) { a.Int("x", 3); },
     "Deblur: argument x is not of the correct type"},
    {"Deblur kernel with a line", "Deblur",
     [](Map& a) { a.Data("kernel", "k.png").Float("x", 4.0); },
     "Deblur: a kernel is the whole blur: give no line, x, y or sigma with it"},
    {"Deblur kernel with sigma at its default", "Deblur",
     [](Map& a) { a.Data("kernel", "k.png").Float("sigma", 0.0); },
     "Deblur: a kernel is the whole blur: give no line, x, y or sigma with it"},
    {"Deblur prior given as a number", "Deblur", [](Map& a) { a.Int("prior", 1); },
     "Deblur: argument prior is not of the correct type"},
};

// Runs the table above row by row. No frame is requested from the resulting nodes, so each error
// has to come from the call itself, before any filtering.
TEST_F(VsModuleTest, ChecksArgumentsWithTheirMessages) {
  // Both sides are divisible by 4 and the format is one that each function takes, so an error can
  // only come from the arguments. The height also enters one message: the border is fr x 48 / 200,
  // so it reaches 1 pixel at fr = 200 / 48 = 4.1667, given as 4.17. A clip of another height would
  // need that row changed.
  NodeRef clip = MakeClip(Format(pfYUV420P8), 64, 48, 1, NoiseSamples(Format(pfYUV420P8)));
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.what);
    // An empty message demands success. The rows with huge integers catch a value cut to 32 bits
    // before its range check: 2^32 + 3 would become 3, pass as a valid x and leave the error
    // empty.
    EXPECT_EQ(Call(c.function, clip.get(), c.set).error, c.message);
  }
}

// Gives every clip of the table to all three functions with arguments they accept, so what differs
// between rows is the clip's format or size alone.
TEST_F(VsModuleTest, ChecksTheInputClip) {
  // Holds one message per function because their rules differ: Restore and Blur need sides
  // divisible by 4, while Deblur accepts the same clip and has "" there.
  struct ClipCase {
    const char* what;
    uint32_t format;
    int width;
    int height;
    const char* restoreMessage;
    const char* blurMessage;
    const char* deblurMessage;
  };
  // The odd sizes each break one side only: 66 = 4 x 16 + 2 and 50 = 4 x 12 + 2. The last two
  // numbers of MakeVideoFormatId are the chroma subsampling as powers of two, so 2, 0 means a
  // quarter of the width at full height, which is 4:1:1. The last row, RGB in 9 bits, is accepted
  // by all three functions.
  const ClipCase cases[] = {
      {"width 66", pfGray8, 66, 48, "Restore: frame width and height must be divisible by 4",
       "Blur: frame width and height must be divisible by 4", ""},
      {"height 50", pfRGB24, 64, 50, "Restore: frame width and height must be divisible by 4",
       "Blur: frame width and height must be divisible by 4", ""},
      {"half floats", MakeVideoFormatId(cfYUV, stFloat, 16, 0, 0), 64, 48,
       "Restore: this color format is not supported here: YUV444PH",
       "Blur: this color format is not supported here: YUV444PH",
       "Deblur: this color format is not supported here: YUV444PH"},
      {"32-bit integers", MakeVideoFormatId(cfGray, stInteger, 32, 0, 0), 64, 48,
       "Restore: this color format is not supported here: Gray32",
       "Blur: this color format is not supported here: Gray32",
       "Deblur: this color format is not supported here: Gray32"},
      // The format is refused before the size is looked at.
      {"half floats of width 66", MakeVideoFormatId(cfGray, stFloat, 16, 0, 0), 66, 48,
       "Restore: this color format is not supported here: GrayH",
       "Blur: this color format is not supported here: GrayH",
       "Deblur: this color format is not supported here: GrayH"},
      // Formats the core describes but the filters do not take.
      {"4:1:0", pfYUV410P8, 64, 48,
       "Restore: 8-bit planar YUV 4:1:0 is not supported; use an 8-bit format such as YUV420P8",
       "Blur: 8-bit planar YUV 4:1:0 is not supported; use an 8-bit format such as YUV420P8",
       "Deblur: 8-bit planar YUV 4:1:0 is not supported; use an 8-bit format such as YUV420P8"},
      {"4:1:1 in 10 bits", MakeVideoFormatId(cfYUV, stInteger, 10, 2, 0), 64, 48,
       "Restore: 10-bit planar YUV 4:1:1 is not supported; use an 8-bit format such as "
       "YUV411P8",
       "Blur: 10-bit planar YUV 4:1:1 is not supported; use an 8-bit format such as YUV411P8",
       "Deblur: 10-bit planar YUV 4:1:1 is not supported; use an 8-bit format such as "
       "YUV411P8"},
      {"4:4:0", pfYUV440P8, 64, 48,
       "Restore: 8-bit planar YUV 4:4:0 is not supported; use an 8-bit format such as YUV420P8",
       "Blur: 8-bit planar YUV 4:4:0 is not supported; use an 8-bit format such as YUV420P8",
       "Deblur: 8-bit planar YUV 4:4:0 is not supported; use an 8-bit format such as YUV420P8"},
      {"RGB in 9 bits", MakeVideoFormatId(cfRGB, stInteger, 9, 0, 0), 64, 48, "", "", ""},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Expands the format id into the full description that both the clip and its noise samples are
    // made from.
    const VSVideoFormat format = Format(c.format);
    NodeRef clip = MakeClip(format, c.width, c.height, 1, NoiseSamples(format));
    EXPECT_EQ(Call("Restore", clip.get()).error, c.restoreMessage);
    // With x 2 at most y can be below 2 in size, so Blur's rule on short lines is met and cannot
    // hide the error of the clip.
    EXPECT_EQ(Call("Blur", clip.get(), [](Map& a) { a.Int("x", 2); }).error, c.blurMessage);
    // Deblur takes frames of any size, in every format the other filters take.
    EXPECT_EQ(Call("Deblur", clip.get()).error, c.deblurMessage);
  }
}

// A clip with one side 0 (which the host itself never makes: 0 x 0 marks a varying size) has
// no picture; every function says so before it checks anything that divides by a side.
TEST_F(VsModuleTest, RefusesAClipWithoutPicture) {
  const VSVideoFormat yuv420 = Format(pfYUV420P8);
  // Only one side is 0 in each row. With both at 0 the clip would count as one of varying size,
  // which has another message and its own test below.
  const struct {
    const char* what;
    int width;
    int height;
    const char* message;  // after the function's name
  } cases[] = {
      {"0x48", 0, 48, ": the clip has no picture (width 0, height 48)"},
      {"64x0", 64, 0, ": the clip has no picture (width 64, height 0)"},
  };
  // A clip of that size; the host makes no frame of it, so its frames (never asked for) are
  // of another size.
  const auto clipOf = [&](int width, int height) {
    // Describes 25 frames per second and a length of one frame. The width and height given here
    // are what the functions judge, whatever the size of the frame behind them.
    const VSVideoInfo vi{yuv420, 25, 1, width, height, 1};
    VSFrame* frame = api()->newVideoFrame(&yuv420, 64, 48, nullptr, host.core());
    // The deleter carries the API table, so the node is released when the caller's reference goes
    // out of scope.
    return NodeRef(host.MakeSourceClip(vi, {frame}), NodeRelease{api()});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NodeRef clip = clipOf(c.width, c.height);
    // Deblur is included although it takes frames of any size. A test for divisibility by 4 would
    // not stop these clips either, since 0 leaves no remainder.
    for (const char* function : {"Restore", "Blur", "Deblur"})
      EXPECT_EQ(Call(function, clip.get()).error, function + std::string(c.message)) << function;
  }
}

// A clip that may change its format or size between frames is refused when the function is called,
// as filters are made for one fixed format and size.
TEST_F(VsModuleTest, RefusesAClipOfVariableFormatOrSize) {
  const VSVideoFormat gray = Format(pfGray8);
  // A zeroed format marks a clip of varying format, and a width and height both 0 mark one of
  // varying size. Each row varies in one of the two ways and is constant in the other.
  const VSVideoInfo variable[] = {{VSVideoFormat{}, 25, 1, 64, 48, 1}, {gray, 25, 1, 0, 0, 1}};
  for (const VSVideoInfo& vi : variable) {
    // The width tells the rows apart in a failure: 64 is the clip of varying format, 0 the one of
    // varying size.
    SCOPED_TRACE(vi.width);
    // The frame itself is an ordinary gray one in both rows, so the refusal rests on the clip's
    // declared video info and not on its frames.
    VSFrame* frame = api()->newVideoFrame(&gray, 64, 48, nullptr, host.core());
    NodeRef clip(host.MakeSourceClip(vi, {frame}), NodeRelease{api()});
    EXPECT_EQ(Call("Restore", clip.get()).error,
              "Restore: the clip must have one format and one frame size for all its frames");
    // Deblur's freedom of frame size does not extend to a size that changes within the clip.
    EXPECT_EQ(Call("Deblur", clip.get()).error,
              "Deblur: the clip must have one format and one frame size for all its frames");
  }
}

}  // namespace
}  // namespace velmo::vs::test
