// A program the wisdom tests start, once per process they compare: it runs a chain of the
// module's three functions in our VapourSynth test host, with the module's own wisdom
// (VELMO_WISDOM as the parent sets it), on VELMO_TEST_THREADS threads at once, and writes every
// frame's samples, in frame order, to the file VELMO_TEST_FRAMES_OUT.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/vapoursynth/vs_clips.h"

namespace velmo::vs::test {
namespace {

constexpr int kFrames = 6;

using VsFramesChild = VsModuleTest;

TEST_F(VsFramesChild, WritesTheChainsFrames) {
  const char* out = std::getenv("VELMO_TEST_FRAMES_OUT");
  const char* threadText = std::getenv("VELMO_TEST_THREADS");
  ASSERT_TRUE(out != nullptr && threadText != nullptr) << "run by vs_wisdom_test";
  const int threadCount = std::atoi(threadText);
  ASSERT_GE(threadCount, 1);

  const VSVideoFormat format = Format(pfYUV420P8);
  NodeRef source = MakeClip(format, 320, 240, kFrames, NoiseSamples(format));
  CallResult restored =
      Call("Restore", source.get(), [](Map& a) { a.Int("x", 4).Int("y", 1).Float("scale", 0.4); });
  ASSERT_EQ(restored.error, "");
  CallResult blurred = Call("Blur", restored.node.get(), [](Map& a) { a.Int("x", 3); });
  ASSERT_EQ(blurred.error, "");
  CallResult deblurred =
      Call("Deblur", blurred.node.get(), [](Map& a) { a.Float("x", 3).Float("y", 0).Int("iter", 2); });
  ASSERT_EQ(deblurred.error, "");

  // Thread t makes frames t, t + threadCount, ...
  std::vector<std::vector<double>> samples(kFrames);
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      for (int n = t; n < kFrames; n += threadCount) {
        FrameResult r = host.GetFrame(deblurred.node.get(), n);
        FrameRef frame(r.frame, FrameRelease{api()});
        if (frame)
          for (int p = 0; p < format.numPlanes; ++p) {
            const std::vector<double> plane = PlaneSamples(frame.get(), p);
            samples[n].insert(samples[n].end(), plane.begin(), plane.end());
          }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::FILE* file = std::fopen(out, "wb");
  ASSERT_NE(file, nullptr) << out;
  for (const std::vector<double>& frame : samples) {
    ASSERT_FALSE(frame.empty()) << "a frame failed";
    std::fwrite(frame.data(), sizeof(double), frame.size(), file);
  }
  ASSERT_EQ(std::fclose(file), 0);
}

}  // namespace
}  // namespace velmo::vs::test
