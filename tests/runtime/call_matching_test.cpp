/*
 * Checks how an environment matches a call's arguments to a function's parameter string, both on a
 * probe module's functions and on small functions the tests register themselves. The fixture gives
 * each test a fresh environment with the probe loaded, and its Call turns a returned string and a
 * thrown Error alike into text, so that accepted and refused calls sit in one table. The later
 * tests cover what surrounds matching: exact error text, the lifetime of string arguments,
 * repeated registration and the refusal of malformed parameter strings.
 */
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

using ::testing::HasSubstr;

class CallMatching : public ::testing::Test {
 protected:
  void SetUp() override { env.LoadPlugin(VELMO_TEST_PROBE_MODULE); }

  // The probe's description of what arrived, or the error text.
  std::string Call(const std::string& function, const std::vector<Argument>& args) {
    // Only Error becomes text; an exception of another type leaves this function and fails the
    // test.
    try {
      return env.Invoke(function, args).AsString("(no string)");
    } catch (const Error& e) {
      return std::string("error: ") + e.what();
    }
  }

  Environment env;
  // The clip serves for its description alone, the 8x4 of the expected texts: its frame function
  // returns an empty frame. Declared after env, it is destroyed before it.
  const AVSValue clip = MakeFunctionClip(MakeVideoInfo(PixelFormat::Y8, 8, 4, 25, 1, 1),
                                         [](int, IScriptEnvironment*) { return PVideoFrame(); });
};

// An empty name passes an argument by position. In the expected text a v marks a parameter that
// arrived undefined: count 2 and label "x" give "c=8x4 v i=2 v s=x", with flag and level left out.
TEST_F(CallMatching, ArgumentsArriveInParameterOrderOrTheCallFails) {
  struct Case {
    const char* what;
    std::string function;
    std::vector<Argument> args;
    std::string expected;
  };
  // One general text covers a missing required argument and a wrong type by position; mistakes in
  // named arguments have texts that quote the name.
  const std::string invalid = "error: Script error: Invalid arguments to function 'Probe'.";
  // An int is accepted for a float, but 2.5f for the int count is refused both by position and by
  // name. The wrong-type error quotes the caller's spelling, FLAG, while the error for count
  // followed by COUNT says "count".
  const Case cases[] = {
      {"optional ones left out arrive undefined", "Probe", {{"", clip}}, "c=8x4 v v v v"},
      {"all by position",
       "Probe",
       {{"", clip}, {"", true}, {"", 3}, {"", 0.5f}, {"", "abc"}},
       "c=8x4 b=1 i=3 f=0.5 s=abc"},
      {"by name, in any order",
       "Probe",
       {{"", clip}, {"label", "x"}, {"count", 2}},
       "c=8x4 v i=2 v s=x"},
      {"position, then name",
       "Probe",
       {{"", clip}, {"", false}, {"level", 1.5f}},
       "c=8x4 b=0 v f=1.5 v"},
      {"an int for a named float becomes a float",
       "Probe",
       {{"", clip}, {"level", 3}},
       "c=8x4 v v f=3 v"},
      {"an int for a positional float becomes a float",
       "Probe",
       {{"", clip}, {"", true}, {"", 1}, {"", 2}},
       "c=8x4 b=1 i=1 f=2 v"},
      {"names of functions and arguments ignore case",
       "pRoBe",
       {{"", clip}, {"LeVeL", 0.25f}},
       "c=8x4 v v f=0.25 v"},
      {"an undefined value leaves an optional one out",
       "Probe",
       {{"", clip}, {"", AVSValue()}},
       "c=8x4 v v v v"},
      {"no such function",
       "Prob",
       {{"", clip}},
       "error: Script error: There is no function named 'Prob'."},
      {"too many",
       "Probe",
       {{"", clip}, {"", true}, {"", 1}, {"", 1.0f}, {"", "s"}, {"", 1}},
       "error: Too many arguments to function Probe"},
      {"required argument missing", "Probe", {}, invalid},
      {"required argument only by name",
       "Probe",
       {{"c", clip}},
       "error: Script error: Probe does not have a named argument \"c\""},
      {"wrong type for the clip", "Probe", {{"", 5}}, invalid},
      {"a float for a positional int", "Probe", {{"", clip}, {"", true}, {"", 2.5f}}, invalid},
      {"a string for a positional bool", "Probe", {{"", clip}, {"", "yes"}}, invalid},
      {"unknown name",
       "Probe",
       {{"", clip}, {"size", 1}},
       "error: Script error: Probe does not have a named argument \"size\""},
      {"a float for a named int",
       "Probe",
       {{"", clip}, {"count", 2.5f}},
       "error: Script error: the named argument \"count\" to Probe had the wrong type"},
      {"an int for a named bool",
       "Probe",
       {{"", clip}, {"FLAG", 1}},
       "error: Script error: the named argument \"FLAG\" to Probe had the wrong type"},
      {"by position and by name",
       "Probe",
       {{"", clip}, {"", true}, {"flag", false}},
       "error: Script error: the argument \"flag\" to Probe was given twice"},
      {"by name twice",
       "Probe",
       {{"", clip}, {"count", 1}, {"COUNT", 2}},
       "error: Script error: the argument \"count\" to Probe was given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call(c.function, c.args), c.expected);
  }
}

TEST_F(CallMatching, ThrowErrorTextReachesTheCallerExactly) {
  // Longer than any fixed message buffer would be.
  const std::string long_text(5000, 'x');
  // The percent sign must come through formatting as a plain character. The leading "error: " is
  // added by Call.
  EXPECT_EQ(Call("Fail", {{"", 50}, {"", long_text.c_str()}}),
            "error: Fail: 50% of \"" + long_text + "\"");
}

AVSValue Echo(AVSValue args, void*, IScriptEnvironment*) { return args[0]; }

TEST_F(CallMatching, StringArgumentsOutliveTheCallersBuffer) {
  env.AddFunction("Echo", "s", Echo, nullptr);
  std::string buffer = "kept";
  const AVSValue result = env.Invoke("Echo", {{"", buffer.c_str()}});
  // The longer text makes the string give up or overwrite its old contents, so "kept" survives
  // only if it was copied before this point.
  buffer.assign(100, '#');
  EXPECT_STREQ(result.AsString(""), "kept");
}

AVSValue One(AVSValue, void*, IScriptEnvironment*) { return 1; }
AVSValue Two(AVSValue, void*, IScriptEnvironment*) { return 2; }

// The three spellings count as one name, so the second registration takes over from the first and
// the call gives 2, not 1.
TEST_F(CallMatching, TheLatestRegistrationOfANameIsCalled) {
  env.AddFunction("Twice", "", One, nullptr);
  env.AddFunction("twice", "", Two, nullptr);
  EXPECT_EQ(env.Invoke("TWICE", {}).AsInt(0), 2);
}

TEST_F(CallMatching, MalformedParameterStringsAreRefused) {
  // In order: a name left open, an empty name, a name with no type after it, an unknown type
  // letter, the same name twice when case is ignored, and a * after a type.
  const char* const params[] = {"c[x", "c[]i", "c[x]", "cq", "[a]i[A]f", "c*"};
  for (const char* p : params) {
    SCOPED_TRACE(p);
    try {
      env.AddFunction("Broken", p, One, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("\"") + p + "\" of Broken"));
    }
  }
  // A refused registration must leave nothing behind under its name.
  EXPECT_FALSE(env.FunctionExists("Broken"));
}

}  // namespace
}  // namespace velmo
