// A long chain of the module's filters, which share their transforms and workspaces across the
// process: each filter borrows a workspace only while it computes, after the filters below it
// (run by its fetch of the source frame, on the same thread) have given theirs back. The chain
// must give, on one thread and on several, the frames that the same filters give applied one at
// a time, each on the stored result of the one before.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

constexpr int kPairs = 30;
constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 4;

const std::vector<Argument> kRestore = {{"x", 3}, {"y", 1}, {"scale", 0.4f}};
const std::vector<Argument> kBlur = {{"x", 3}, {"y", 1}};

// A clip of the stored frames (one plane, kWidth bytes a row).
PClip StoredClip(Environment& env, const std::vector<std::vector<BYTE>>& frames) {
  return MakeClip(env, PixelFormat::Y8, kWidth, kHeight, kFrames,
                  [&frames](int n, int, int r, int c) { return frames[n][r * kWidth + c]; });
}

std::vector<std::vector<BYTE>> AllFrames(const PClip& clip, Environment& env) {
  std::vector<std::vector<BYTE>> frames;
  for (int n = 0; n < kFrames; ++n) frames.push_back(FrameBytes(clip, n, &env));
  return frames;
}

TEST(FilterChain, ThirtyPairsGiveTheFramesOfTheirStepsOnOneThreadAndOnMany) {
  ModuleEnvironment module;
  Environment& env = module.env;
  const PClip source = MakeClip(env, PixelFormat::Y8, kWidth, kHeight, kFrames, NoiseByte);

  // One filter at a time, each on the stored frames of the step before.
  std::vector<std::vector<BYTE>> stepped = AllFrames(source, env);
  for (int i = 0; i < kPairs; ++i) {
    stepped = AllFrames(Call(env, "ZvRestore", StoredClip(env, stepped), kRestore), env);
    stepped = AllFrames(Call(env, "ZvBlur", StoredClip(env, stepped), kBlur), env);
  }
  ASSERT_NE(stepped, AllFrames(source, env)) << "the chain changed nothing";

  PClip chain = source;
  for (int i = 0; i < kPairs; ++i) {
    chain = Call(env, "ZvRestore", chain, kRestore);
    chain = Call(env, "ZvBlur", chain, kBlur);
  }
  EXPECT_EQ(AllFrames(chain, env), stepped) << "one thread";

  for (int threadCount : {2, 8}) {
    SCOPED_TRACE(std::to_string(threadCount) + " threads");
    // Thread t asks for every frame three times over, starting at its own frame.
    std::vector<int> mismatches(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 3 * kFrames; ++i) {
          const int n = (t + i) % kFrames;
          if (FrameBytes(chain, n, &env) != stepped[n]) ++mismatches[t];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(threadCount, 0));
  }
}

}  // namespace
}  // namespace velmo::test
