/*
 * Checks the script parser, the helpers that find and set arguments, and the running of parsed
 * scripts on clips. Describe writes a parsed Script back as one string, so the parsing and editing
 * tests can compare it with table text, and ParseError does the same for error messages. The later
 * tests hand the result of ParseScript to ApplyScript and compare the outcome with the source
 * clip, with known sizes or with the same call made directly. Those that call the Zv functions
 * take their environment from ModuleEnvironment.
 */
#include "cli/script.h"

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "tests/support/test_clips.h"

namespace velmo {
namespace {

// A call and its arguments written back in a canonical form, so that a
// table can state what a script parses to.
std::string Describe(const ScriptValue& value) {
  // The prefix keeps the types apart: 5 gives i5 but 5. gives f5, so a number that arrives with
  // the wrong type fails the comparison.
  if (const int* i = std::get_if<int>(&value)) return "i" + std::to_string(*i);
  if (const float* f = std::get_if<float>(&value)) {
    char text[32];
    // Nine significant digits are enough to tell any two floats apart, so the rounding to single
    // precision stays visible: 0.4 is written as 0.400000006.
    std::snprintf(text, sizeof text, "f%.9g", *f);
    return text;
  }
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  // std::get throws if the value holds none of the types handled here, so an unexpected type fails
  // the test instead of being printed wrongly.
  return "s\"" + std::get<std::string>(value) + "\"";
}

// Parentheses are written even for a call without arguments, so Weave and Weave() give the same
// text. Names keep the spelling they have in the script, and an argument with an empty name is a
// positional one.
std::string Describe(const Script& script) {
  std::string text;
  for (const ScriptCall& call : script.calls) {
    if (!text.empty()) text += ".";
    text += call.name + "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
      if (i) text += ",";
      if (!call.args[i].name.empty()) text += call.args[i].name + "=";
      text += Describe(call.args[i].value);
    }
    text += ")";
  }
  return text;
}

// Gives "" when the text parses, so a script accepted by mistake fails against its expected
// message.
std::string ParseError(const std::string& text) {
  try {
    ParseScript(text);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(ScriptTest, ParsesChainsOfCalls) {
  // An empty or blank script is valid and has no calls. A point or an exponent makes a number a
  // decimal, so 2E2 becomes f200 while +3 stays i3. The sign counts in the range check:
  // -2147483648 fits an int although its digits alone would not.
  const struct {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"Weave", "Weave()"},
      {"SeparateFields().Weave()", "SeparateFields().Weave()"},
      {" AssumeFieldBased ( ) . ZvRestore ( x = 4 , y=-1 ) ",
       "AssumeFieldBased().ZvRestore(x=i4,y=i-1)"},
      {"ZvRestore(x=4, y=1, scale=0.4)", "ZvRestore(x=i4,y=i1,scale=f0.400000006)"},
      {"ZvBlur(false, 6, y=2, spike=.5)", "ZvBlur(false,i6,y=i2,spike=f0.5)"},
      {"F(1e-3, -2, +3, 5., 2E2, TRUE, \"a b\")", "F(f0.00100000005,i-2,i3,f5,f200,true,s\"a b\")"},
      {"F(2147483647, -2147483648)", "F(i2147483647,i-2147483648)"},
      {"F(x_1=\"\")", "F(x_1=s\"\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Describe(ParseScript(c.text)), c.parsed);
  }
}

TEST(ScriptTest, DecimalsArriveInSinglePrecision) {
  const Script script = ParseScript("ZvRestore(wn=0.0001, fr=0.01)");
  // Compared without a tolerance, since the parsed value must be the very float that the compiler
  // makes of the same literal.
  EXPECT_EQ(std::get<float>(script.calls[0].args[0].value), 0.0001f);
  EXPECT_EQ(std::get<float>(script.calls[0].args[1].value), 0.01f);
}

TEST(ScriptTest, SyntaxErrorsNameTheColumn) {
  // Columns count from 1. A missing token is reported where it was expected, after any spaces:
  // ZvRestore(x=4 has 13 characters, so its ')' is missed at column 14. A malformed number is
  // reported at the offending character, as at the second point of F(1.2.3) in column 6, but a
  // number out of range or an unterminated string at its start.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"ZvRestore(x=4", "script: column 14: expected ')'"},
      {"ZvRestore(x=4 y=1)", "script: column 15: expected ',' or ')'"},
      {"ZvRestore(x=)",
       "script: column 13: expected a value (a number, true, false or a \"string\")"},
      {"ZvRestore(,x=1)",
       "script: column 11: expected a value (a number, true, false or a \"string\")"},
      {"F(x=", "script: column 5: expected a value (a number, true, false or a \"string\")"},
      {"F(line=yes)", "script: column 8: expected a value (a number, true, false or a \"string\")"},
      {"Weave SeparateFields", "script: column 7: expected '.' or the end of the script"},
      {"Weave.", "script: column 7: expected a function name"},
      {".Weave", "script: column 1: expected a function name"},
      {"3", "script: column 1: expected a function name"},
      {"F(\"abc)", "script: column 3: unterminated string"},
      {"F(-)", "script: column 3: expected a number"},
      {"F(1e)", "script: column 5: expected the digits of an exponent"},
      {"F(1.2.3)", "script: column 6: unexpected '.' in a number"},
      {"F(12ab)", "script: column 5: unexpected 'a' in a number"},
      {"F(2147483648)",
       "script: column 3: integer 2147483648 is out of range (-2147483648 to 2147483647)"},
      {"F(x=-2147483649)",
       "script: column 5: integer -2147483649 is out of range (-2147483648 to 2147483647)"},
      {"F(1e39)", "script: column 3: decimal 1e39 is out of the range of a single-precision value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseError(c.text), c.message);
  }
}

// A name in brackets belongs to the type letter after it. The leading c is the clip, which takes
// position 0 although scripts do not write it, so the first argument in a script has position 1.
constexpr const char* kRestoreParams = "c[line]b[wn]f[x]i[y]i[scale]f[fr]f";

TEST(ScriptTest, FindsParametersByPositionOrName) {
  // Names match without regard to case, and an unknown name gives -1.
  EXPECT_EQ(ParameterPosition(kRestoreParams, "line"), 1);
  EXPECT_EQ(ParameterPosition(kRestoreParams, "SCALE"), 5);
  EXPECT_EQ(ParameterPosition(kRestoreParams, "fr"), 6);
  EXPECT_EQ(ParameterPosition(kRestoreParams, "spike"), -1);

  // Five positional arguments reach scale at position 5, but four stop at y, so scale is absent.
  // Scale=2 is found by name and stays an int, although the parameter's letter is f.
  const struct {
    const char* text;
    const char* scale;  // Describe() of the scale argument, "" when absent
  } cases[] = {
      {"ZvRestore(true, 0.05, 3, 1, 0.7)", "f0.699999988"},
      {"ZvRestore(true, 0.05, 3, Scale=2)", "i2"},
      {"ZvRestore(true, 0.05, 3, 1)", ""},
      {"ZvRestore(x=3, fr=0.7)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Script script = ParseScript(c.text);
    // Null means that the script does not give the argument.
    const ScriptValue* scale = FindArgument(script.calls[0], kRestoreParams, "scale");
    EXPECT_EQ(scale ? Describe(*scale) : "", c.scale);
  }
}

TEST(ScriptTest, SetsAnArgumentWhereverItIsWritten) {
  // A value already present is replaced where it stands, by position or by name, and SCALE keeps
  // its spelling. An absent one is appended with its name, since y was not given and a bare value
  // after x=3 would not say which parameter it sets.
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"ZvRestore(true, 0.05, 3, 1, 0.7, 10)", "ZvRestore(true,f0.0500000007,i3,i1,f0.5,i10)"},
      {"ZvRestore(x=3, SCALE=2)", "ZvRestore(x=i3,SCALE=f0.5)"},
      {"ZvRestore(x=3)", "ZvRestore(x=i3,scale=f0.5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Script script = ParseScript(c.text);
    SetArgument(script.calls[0], kRestoreParams, "scale", 0.5f);
    EXPECT_EQ(Describe(script), c.result);
  }
}

TEST(ScriptTest, AppliesCallsInOrderThroughTheRuntime) {
  Environment env;
  const PClip clip = test::MakeClip(env, PixelFormat::YUV420, 64, 48, 3, test::NoiseByte, false);

  const PClip fields = ApplyScript(ParseScript("SeparateFields()"), env, clip);
  // Each of the 3 frames of 48 lines splits into two fields of 24 lines.
  EXPECT_EQ(fields->GetVideoInfo().num_frames, 6);
  EXPECT_EQ(fields->GetVideoInfo().height, 24);
  const PClip woven = ApplyScript(ParseScript("SeparateFields().Weave"), env, clip);
  EXPECT_EQ(woven->GetVideoInfo().height, 48);
  for (int n = 0; n < 3; ++n) {
    // Weaving the separated fields must restore every byte of the source frames.
    EXPECT_EQ(test::FrameBytes(woven, n, &env), test::FrameBytes(clip, n, &env));
  }
  // With no calls to apply, the very clip passed in comes back, so the pointers are compared and
  // not the contents.
  EXPECT_EQ(ApplyScript(ParseScript(""), env, clip).operator->(), clip.operator->());
}

TEST(ScriptTest, PassesTheRuntimesAndTheModulesMessagesUnchanged) {
  test::ModuleEnvironment module;
  Environment& env = module.env;
  const PClip clip = test::MakeClip(env, PixelFormat::Y8, 64, 48, 1, test::NoiseByte, true);
  // Gives the message of the error that parsing or applying the script raises, or "" when both
  // succeed.
  auto error = [&](const std::string& text) {
    try {
      ApplyScript(ParseScript(text), env, clip);
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(error("ZvRestore(x=51)"), "ZvRestore: value of x must be between zero and 50");
  // The expected text comes from making the same call directly, so the test holds whatever the
  // runtime's wording is.
  EXPECT_EQ(error("AssumeFrameBased().ZvRestore()"),
            test::CallError(env, "ZvRestore", test::Call(env, "AssumeFrameBased", clip)));
  EXPECT_EQ(error("Nonexistent(1)"), test::CallError(env, "Nonexistent", clip, {{"", 1}}));
  // The comparison above would also hold if both texts were empty; this makes sure that an error
  // was raised.
  EXPECT_NE(error("Nonexistent(1)"), "");
}

TEST(ScriptTest, SaysWhenEveryStepServesManyThreads) {
  test::ModuleEnvironment module;
  Environment& env = module.env;
  const PClip clip = test::MakeClip(env, PixelFormat::YUV420, 64, 48, 2, test::NoiseByte, false);
  const struct {
    const char* script;
    size_t steps;
  } cases[] = {
      {"", 0},
      {"AssumeTFF().SeparateFields().Weave().AssumeFrameBased()", 4},
      {"SeparateFields().ZvRestore(x=3, y=1).Weave()", 3},
      {"AssumeFieldBased().ZvBlur(x=4).ZvDeblur(x=4, y=0)", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<PClip> steps;
    // steps receives one clip for each call, in order, so the last one must be the result itself.
    const PClip result = ApplyScript(ParseScript(c.script), env, clip, &steps);
    ASSERT_EQ(steps.size(), c.steps);
    // The empty script leaves no steps, and back() on an empty vector is undefined.
    if (!steps.empty()) {
      EXPECT_EQ(steps.back().operator->(), result.operator->());
    }
    // This also holds for the empty list of the first row: with no steps, nothing stands against
    // sharing.
    EXPECT_TRUE(ServeManyThreads(steps));
  }
  // A clip that says nothing of its threads is not shared.
  EXPECT_FALSE(ServeManyThreads({clip}));
}

}  // namespace
}  // namespace velmo
