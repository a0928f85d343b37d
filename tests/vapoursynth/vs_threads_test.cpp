// One node of each function asked for frames from several threads at once, as the host's
// workers do in parallel mode: every frame must equal the one a single thread gets.
#include <gtest/gtest.h>

#include <thread>

#include "tests/vapoursynth/vs_clips.h"

namespace velmo::vs::test {
namespace {

constexpr int kThreads = 8;
constexpr int kFrames = 12;

using VsFilterThreads = VsModuleTest;

TEST_F(VsFilterThreads, OneNodeServesManyThreadsAtOnce) {
  struct Case {
    const char* function;
    uint32_t format;
    std::function<void(Map&)> args;
  };
  const Case cases[] = {
      {"Restore", pfYUV420P8, [](Map& a) { a.Int("x", 3).Int("y", 1).Float("scale", 0.4); }},
      {"Blur", pfRGB24, [](Map& a) { a.Int("line", 0).Int("x", 3).Float("spike", 0.2); }},
      {"Deblur", pfGray16, [](Map& a) { a.Float("x", 3).Float("y", 1).Int("iter", 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const VSVideoFormat format = Format(c.format);
    NodeRef source = MakeClip(format, 64, 48, kFrames, NoiseSamples(format));
    CallResult filtered = Call(c.function, source.get(), c.args);
    ASSERT_EQ(filtered.error, "");
    auto samples = [&](int n) {
      FrameResult r = host.GetFrame(filtered.node.get(), n);
      FrameRef frame(r.frame, FrameRelease{api()});
      std::vector<std::vector<double>> planes;
      if (frame)
        for (int p = 0; p < format.numPlanes; ++p) planes.push_back(PlaneSamples(frame.get(), p));
      return planes;
    };
    std::vector<std::vector<std::vector<double>>> expected;
    for (int n = 0; n < kFrames; ++n) expected.push_back(samples(n));

    // Thread t asks for every frame twice over, starting at its own frame.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 2 * kFrames; ++i) {
          const int n = (t + i) % kFrames;
          if (samples(n) != expected[n]) ++mismatches[t];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
  }
}

}  // namespace
}  // namespace velmo::vs::test
