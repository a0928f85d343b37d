// Each function's own argument checks, their order, bounds and messages, as a script call
// meets them.
#include <gtest/gtest.h>

#include <climits>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

// Calls the script functions ZvRestore and ZvBlur with arguments at and just past their limits and
// compares the error text, where an empty string means success. Each test builds a flat grey clip
// in its own ModuleEnvironment, because several limits follow from the frame size, and most hand a
// table of cases to ExpectMessages, which makes one call per case. Cases with two bad arguments
// fix the order of the checks, since the first one to fail supplies the message.
BYTE Grey(int, int, int, int) { return 128; }

struct CallCase {
  const char* what;
  // Passed by name; arguments left out keep the function's own defaults, so a case lists only what
  // it varies.
  std::vector<Argument> args;
  std::string message;  // "" when the call must succeed
};

// EXPECT_EQ lets the table go on after a mismatch, so one run reports all the cases that differ,
// each under its label from the trace.
void ExpectMessages(Environment& env, const char* function, const PClip& clip,
                    const std::vector<CallCase>& cases) {
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CallError(env, function, clip, c.args), c.message);
  }
}

// These texts are matched character for character, uneven spaces included, so a change of wording
// in the filter needs the same change here.
const std::string kWn = "ZvRestore:  wn value must be between 0.0001 and 0.99 only";
const std::string kX = "ZvRestore: value of x must be between zero and 50";
const std::string kY = "ZvRestore: value of y must  be between  -50 and 50";
const std::string kBoth = "ZvRestore: Only one of x and y can be zero";
const std::string kScale = "ZvZvRestore:scale should be between 0.000001 and 1000000";
const std::string kFr = "ZvRestore: fr value must be between 0.01 and 39.99";
// Holds only for a clip 112 rows high: 200 / 112 is 1.786, which rounded up to hundredths gives
// the 1.79 in the text.
const std::string kEmptyBorder =
    "ZvRestore: fr is too small for this frame size: the border (fr x 112 / 200) must be at "
    "least 1 pixel; use fr of at least 1.79";

TEST(ZvRestoreArguments, BoundsMessagesAndOrder) {
  ModuleEnvironment module;
  // 128 x 112 with fr 10 gives a 150 x 150 transform, which holds every accepted line.
  PClip clip = MakeClip(module.env, PixelFormat::Y8, 128, 112, 1, Grey);
  // Pairs of bad values show the order: wn 2.0 with x 60 reports wn, x 0 and y 0 with scale 0
  // report the pair, and scale 0 with fr 50 reports scale. The pair check applies to a line only,
  // but the range of y holds for a disk too, where y 51 is still refused.
  ExpectMessages(module.env, "ZvRestore", clip,
                 {
                     {"defaults", {}, ""},
                     {"x 50, y -50", {{"x", 50}, {"y", -50}}, ""},
                     {"x 51", {{"x", 51}}, kX},
                     {"x -1", {{"x", -1}}, kX},
                     {"y 51", {{"y", 51}}, kY},
                     {"y -51", {{"y", -51}}, kY},
                     {"line x 0 y 0", {{"x", 0}, {"y", 0}}, kBoth},
                     {"disk x 0 y 0", {{"line", false}, {"x", 0}, {"y", 0}}, ""},
                     {"disk still holds y", {{"line", false}, {"y", 51}}, kY},
                     {"x 0 y 3", {{"x", 0}, {"y", 3}}, ""},
                     {"x 3 y 0", {{"x", 3}, {"y", 0}}, ""},
                     {"fr 40", {{"fr", 40.0f}}, ""},
                     {"fr 40.5", {{"fr", 40.5f}}, kFr},
                     {"fr as int", {{"fr", 5}}, ""},
                     {"wn passes first", {{"wn", 0.05f}, {"x", 60}}, kX},
                     {"wn fails first", {{"wn", 2.0f}, {"x", 60}}, kWn},
                     {"y before both-zero", {{"x", 0}, {"y", 0}, {"scale", 0.0f}}, kBoth},
                     {"scale after x and y", {{"scale", 0.0f}, {"fr", 50.0f}}, kScale},
                     // Typed bounds reach the checks rounded to single precision and pass.
                     {"wn 0.0001 typed", {{"wn", 0.0001f}}, ""},
                     {"wn 0.99 typed", {{"wn", 0.99f}}, ""},
                     {"wn 0.991", {{"wn", 0.991f}}, kWn},
                     {"wn 0.00009", {{"wn", 0.00009f}}, kWn},
                     // fr 0.01 is in its range, and the border it gives here is empty.
                     {"fr 0.01 typed", {{"fr", 0.01f}}, kEmptyBorder},
                     {"fr 0.0099", {{"fr", 0.0099f}}, kFr},
                     {"scale 0.000001 typed", {{"scale", 0.000001f}}, ""},
                     {"scale 0.00000099", {{"scale", 0.00000099f}}, kScale},
                     {"scale 1000000", {{"scale", 1000000.0f}}, ""},
                     {"scale 1000001", {{"scale", 1000001.0f}}, kScale},
                 });
}

TEST(ZvRestoreArguments, RefusesAnEmptyBorder) {
  ModuleEnvironment module;
  PClip clip = MakeClip(module.env, PixelFormat::Y8, 128, 112, 1, Grey);
  // 0.5 x 112 / 200 truncates to a border of 0; 1.79 is the first fr in hundredths that works.
  const std::string message = CallError(module.env, "ZvRestore", clip, {{"fr", 0.5f}});
  // With position 0, rfind can match only at the very start, so this tests the prefix.
  EXPECT_EQ(message.rfind("ZvRestore: fr is too small", 0), 0u) << message;
  EXPECT_NE(message.find("at least 1.79"), std::string::npos) << message;
  EXPECT_EQ(CallError(module.env, "ZvRestore", clip, {{"fr", 1.79f}}), "");

  PClip tiny = MakeClip(module.env, PixelFormat::Y8, 64, 4, 1, Grey);
  // Even fr 40, which the range check accepts, gives 40 x 4 / 200 = 0.8, truncated to 0. No
  // accepted fr gives this height a border, so the message names the frame instead of suggesting a
  // larger fr.
  const std::string tooSmall = CallError(module.env, "ZvRestore", tiny, {{"fr", 40.0f}});
  EXPECT_EQ(tooSmall.rfind("ZvRestore: the frame is too small", 0), 0u) << tooSmall;
}

TEST(ZvRestoreArguments, RefusesABlurLargerThanTheTransform) {
  ModuleEnvironment module;
  // 64 x 48 with fr 10: border 2, a 72 x 60 transform holding x up to 35 and |y| up to 29.
  PClip clip = MakeClip(module.env, PixelFormat::Y8, 64, 48, 1, Grey);
  // Each limit is half the transform size less one: 72 / 2 - 1 = 35 and 60 / 2 - 1 = 29.
  const std::string lineMessage =
      "ZvRestore: the blur does not fit a 64x48 frame; this frame size allows x up to 35 and y "
      "from -29 to 29";
  // A disk reaches equally far both ways, so the smaller of the two limits, 29, holds its radius.
  const std::string diskMessage =
      "ZvRestore: the disk does not fit a 64x48 frame; this frame size allows a radius x up to "
      "29";
  ExpectMessages(module.env, "ZvRestore", clip,
                 {
                     {"x 35", {{"x", 35}, {"y", 0}}, ""},
                     {"x 36", {{"x", 36}, {"y", 0}}, lineMessage},
                     {"y -29", {{"x", 0}, {"y", -29}}, ""},
                     {"y -30", {{"x", 0}, {"y", -30}}, lineMessage},
                     {"disk 29", {{"line", false}, {"x", 29}}, ""},
                     {"disk 30", {{"line", false}, {"x", 30}}, diskMessage},
                 });
}

// The trailing space belongs to the message, here and in the next three texts.
std::string BlurX(int limit) { return "ZvBlur: x must be between 0 and " + std::to_string(limit) + " "; }
std::string BlurY(int limit) {
  return "ZvBlur: y must be between plus minus " + std::to_string(limit) + " ";
}
std::string BlurRadius(int limit) {
  return "ZvBlur: x being radius must be between 1 and " + std::to_string(limit) + " ";
}
// Refused when both magnitudes are below 2: x 0 with y -1 fails, while x 1 with y -2 passes.
const std::string kAbsolute = "ZvBlur: absolute value of only one of x or y can be less than 2 ";
const std::string kSpike = "ZvBlur:value of spike must be 0.0 to 0.5 only";

// The limits are an eighth of the size, truncated: 720 / 8 = 90 for x and 288 / 8 = 36 for y. The
// disk radius is held to 36 here as well.
TEST(ZvBlurArguments, BoundsFollowTheFrameSize) {
  ModuleEnvironment module;
  PClip field = MakeClip(module.env, PixelFormat::Y8, 720, 288, 1, Grey);
  const Argument disk{"line", false};
  // The INT_MIN case would catch a range test that takes the absolute value first, since -INT_MIN
  // does not fit an int. A disk leaves y unchecked, so y 1000 passes, unlike in ZvRestore.
  ExpectMessages(module.env, "ZvBlur", field,
                 {
                     {"defaults", {}, ""},
                     {"line x 90", {{"x", 90}, {"y", 0}}, ""},
                     {"line x 91", {{"x", 91}}, BlurX(90)},
                     {"line x -1", {{"x", -1}}, BlurX(90)},
                     {"line y 36", {{"x", 0}, {"y", 36}}, ""},
                     {"line y -37", {{"y", -37}}, BlurY(36)},
                     {"line x before y", {{"x", 91}, {"y", 99}}, BlurX(90)},
                     {"line huge x", {{"x", INT_MAX}}, BlurX(90)},
                     {"line huge negative y", {{"y", INT_MIN}}, BlurY(36)},
                     {"x 1 y 1", {{"x", 1}, {"y", 1}}, kAbsolute},
                     {"x 0 y -1", {{"x", 0}, {"y", -1}}, kAbsolute},
                     {"x 0 y 2", {{"x", 0}, {"y", 2}}, ""},
                     {"x 1 y -2", {{"x", 1}, {"y", -2}}, ""},
                     {"disk 36", {disk, {"x", 36}}, ""},
                     {"disk 37", {disk, {"x", 37}}, BlurRadius(36)},
                     {"disk 0", {disk, {"x", 0}}, BlurRadius(36)},
                     {"disk ignores y", {disk, {"x", 3}, {"y", 1000}}, ""},
                     {"disk huge x", {disk, {"x", INT_MAX}}, BlurRadius(36)},
                     {"spike 0.5 line", {{"spike", 0.5f}}, ""},
                     {"spike 0.5 disk", {disk, {"spike", 0.5f}}, ""},
                     {"spike -0.01 line", {{"spike", -0.01f}}, kSpike},
                     {"spike 0.51 line", {{"spike", 0.51f}}, kSpike},
                     {"spike 0.51 disk", {disk, {"spike", 0.51f}}, kSpike},
                     {"x before spike", {{"x", 91}, {"spike", 1.0f}}, BlurX(90)},
                 });

  // 100 / 8 = 12.5 truncates to 12; the height stays 288, so only the limit on x moves.
  PClip narrow = MakeClip(module.env, PixelFormat::Y8, 100, 288, 1, Grey);
  ExpectMessages(module.env, "ZvBlur", narrow,
                 {{"width 100, x 12", {{"x", 12}}, ""}, {"width 100, x 13", {{"x", 13}}, BlurX(12)}});

  // x is held to the width alone, y to the height alone.
  PClip low = MakeClip(module.env, PixelFormat::Y8, 720, 40, 1, Grey);
  ExpectMessages(module.env, "ZvBlur", low,
                 {{"720x40 x 90 y 5", {{"x", 90}, {"y", 5}}, ""},
                  {"720x40 y 6", {{"x", 90}, {"y", 6}}, BlurY(5)},
                  {"720x40 disk 5", {disk, {"x", 5}}, ""},
                  {"720x40 disk 6", {disk, {"x", 6}}, BlurRadius(5)}});

  // The defaults (x 6, y 2) need a width of 48 and a height of 16.
  EXPECT_EQ(CallError(module.env, "ZvBlur", MakeClip(module.env, PixelFormat::Y8, 44, 64, 1, Grey)),
            BlurX(5));
  // 12 / 8 truncates to 1, below the default y of 2, while 64 / 8 = 8 lets the default x of 6
  // through, so the message is about y.
  EXPECT_EQ(CallError(module.env, "ZvBlur", MakeClip(module.env, PixelFormat::Y8, 64, 12, 1, Grey)),
            BlurY(1));
}

}  // namespace
}  // namespace velmo::test
