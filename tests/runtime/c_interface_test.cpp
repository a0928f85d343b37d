// The runtime's C interface as a C plugin uses it: registration, arguments, filters and their
// failures, calls back into the runtime.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/video_format.h"
#include "tests/support/test_clips.h"

namespace velmo {
namespace {

class CPluginInRuntime : public ::testing::Test {
 protected:
  void SetUp() override { description = env.LoadPlugin(VELMO_TEST_C_PROBE_MODULE); }

  PClip Source() {
    const VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 16, 8, 25, 1, 2);
    PVideoFrame frame = env.NewVideoFrame(vi);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 16; ++c) frame->GetWritePtr()[r * frame->GetPitch() + c] = r * 16 + c;
    return MakeMemoryClip(vi, {frame, frame});
  }

  std::string Text(const std::string& function, const std::vector<Argument>& args = {}) {
    return env.Invoke(function, args).AsString("(not a string)");
  }

  Environment env;
  std::string description;
};

TEST_F(CPluginInRuntime, LoadsThroughTheCEntryPoint) {
  EXPECT_EQ(description, "Velmo C test probe");
  EXPECT_TRUE(env.FunctionExists("CProbe"));
  EXPECT_FALSE(env.FunctionExists("CProbeBad"));
}

// A bad parameter string fails the registration alone, with an error the plugin can read.
TEST_F(CPluginInRuntime, RefusesABadParameterString) {
  const std::string report = Text("CProbeEntry");
  EXPECT_EQ(report.substr(0, 4), "-1: ");
  EXPECT_NE(report.find("CProbeBad"), std::string::npos) << report;
}

// Each argument reaches the plugin by its tag, an omitted one undefined.
TEST_F(CPluginInRuntime, GivesArgumentsByTheirTags) {
  EXPECT_EQ(Text("CProbeArgs"), "vvvv");
  EXPECT_EQ(Text("CProbeArgs", {{"", 1}, {"", 2.5f}, {"", "x"}, {"", true}}), "ifsb");
  EXPECT_EQ(Text("CProbeArgs", {{"b", false}}), "vvvb");
}

TEST_F(CPluginInRuntime, PassesFramesThrough) {
  const PClip source = Source();
  const PClip probe = env.Invoke("CProbe", {{"", source}}).AsClip();
  const PVideoFrame in = source->GetFrame(1, &env);
  const PVideoFrame out = probe->GetFrame(1, &env);
  EXPECT_EQ(out->GetReadPtr(), in->GetReadPtr());
  EXPECT_EQ(probe->GetVideoInfo().width, 16);
  // A filter that does not answer cache hints answers 0.
  EXPECT_EQ(probe->SetCacheHints(509, 0), 0);
}

// A frame request fails with the filter's text; a filter that gives no frame and no error
// fails too (the frame server would crash). A frame given beside an error is the result: the
// error slot is shared by every thread, so the error may be another call's.
TEST_F(CPluginInRuntime, ReportsAFilterThatFails) {
  const struct {
    int mode;
    const char* message;  // "" for a frame
  } cases[] = {
      {1, "CProbe: failing on purpose"},
      {2, "a C plugin's filter returned no frame 0 and no error"},
      {3, ""},
  };
  const PClip source = Source();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const PClip probe = env.Invoke("CProbe", {{"", source}, {"mode", c.mode}}).AsClip();
    std::string message;
    try {
      EXPECT_TRUE(probe->GetFrame(0, &env));
    } catch (const Error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

// A source that has no frames left, as the tool's inputs say it with an exception of their own.
struct Ended : std::runtime_error {
  Ended() : std::runtime_error("no frame left") {}
};
class EndedSource : public test::DescribedClip {
 public:
  using DescribedClip::DescribedClip;
  PVideoFrame GetFrame(int, IScriptEnvironment*) override { throw Ended(); }
};

// The child's failure reaches the filter's caller as it was thrown.
TEST_F(CPluginInRuntime, RethrowsAChildsFailureAsItWas) {
  const PClip source(new EndedSource(MakeVideoInfo(PixelFormat::Y8, 16, 8, 25, 1, 2)));
  const PClip probe = env.Invoke("CProbe", {{"", source}}).AsClip();
  EXPECT_THROW(probe->GetFrame(1, &env), Ended);
}

// A clip the plugin got from the runtime through avs_invoke and returned keeps its
// reference: it outlives the call.
TEST_F(CPluginInRuntime, InvokesRuntimeFunctions) {
  const PClip fields = env.Invoke("CProbeInvoke", {{"", Source()}}).AsClip();
  EXPECT_TRUE(fields->GetVideoInfo().IsFieldBased());
  EXPECT_EQ(fields->GetFrame(0, &env)->GetReadPtr()[5], 5);
}

}  // namespace
}  // namespace velmo
