// Both filters asked for frames from several threads at once: one instance shared by every
// thread, its calls running together, and one instance per thread; and filters built on many
// threads at once, each in its own environment. Every frame must equal the one a single
// thread gets.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

constexpr int kThreads = 8;
constexpr int kFrames = 12;

struct FilterCase {
  const char* function;
  PixelFormat format;
  std::vector<Argument> args;
};

const FilterCase kCases[] = {
    {"ZvRestore", PixelFormat::YUV420, {{"x", 3}, {"y", 1}, {"scale", 0.4f}}},
    {"ZvBlur", PixelFormat::RGB32, {{"line", false}, {"x", 3}, {"spike", 0.2f}}},
    {"ZvDeblur", PixelFormat::YUY2, {{"x", 3}, {"y", -1}}},
};

// Frames of the clip made by one thread, in order.
std::vector<std::vector<BYTE>> SequentialFrames(const PClip& clip, Environment& env) {
  std::vector<std::vector<BYTE>> frames;
  for (int n = 0; n < kFrames; ++n) frames.push_back(FrameBytes(clip, n, &env));
  return frames;
}

// Runs kThreads threads; thread t asks clipOf(t) for every frame twice over,
// starting at its own frame, and counts the frames that differ from expected.
template <typename ClipOf>
std::vector<int> MismatchesPerThread(ClipOf clipOf, const std::vector<std::vector<BYTE>>& expected,
                                     Environment& env) {
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2 * kFrames; ++i) {
        const int n = (t + i) % kFrames;
        if (FrameBytes(clipOf(t), n, &env) != expected[n]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return mismatches;
}

TEST(FilterThreads, OneInstanceServesManyThreadsAtOnce) {
  ModuleEnvironment module;
  for (const FilterCase& c : kCases) {
    SCOPED_TRACE(c.function);
    const PClip source = MakeClip(module.env, c.format, 64, 48, kFrames, NoiseByte);
    const PClip filter = Call(module.env, c.function, source, c.args);
    const std::vector<std::vector<BYTE>> expected = SequentialFrames(filter, module.env);
    ASSERT_NE(expected[0], FrameBytes(source, 0, &module.env)) << "the filter changed nothing";
    EXPECT_EQ(MismatchesPerThread([&](int) { return filter; }, expected, module.env),
              std::vector<int>(kThreads, 0));
  }
}

TEST(FilterThreads, ManyInstancesRunInParallel) {
  ModuleEnvironment module;
  for (const FilterCase& c : kCases) {
    SCOPED_TRACE(c.function);
    const PClip source = MakeClip(module.env, c.format, 64, 48, kFrames, NoiseByte);
    std::vector<PClip> filters;
    for (int t = 0; t < kThreads; ++t)
      filters.push_back(Call(module.env, c.function, source, c.args));
    const std::vector<std::vector<BYTE>> expected = SequentialFrames(filters[0], module.env);
    EXPECT_EQ(MismatchesPerThread([&](int t) { return filters[t]; }, expected, module.env),
              std::vector<int>(kThreads, 0));
  }
}

// The library's planner serves one thread at a time; filters built on eight threads at once,
// each in its own environment and each of its own size so that every one really plans, must
// still come out whole and give the frames the same filters built one after another give.
TEST(FilterThreads, FiltersBuiltOnManyThreadsAtOnce) {
  std::vector<std::unique_ptr<ModuleEnvironment>> modules;
  for (int t = 0; t < kThreads; ++t) modules.push_back(std::make_unique<ModuleEnvironment>());
  auto filtered = [](Environment& env, int t) {
    const FilterCase& c = kCases[t % std::size(kCases)];
    const PClip source = MakeClip(env, c.format, 64 + 8 * t, 48 + 4 * t, 2, NoiseByte);
    const PClip filter = Call(env, c.function, source, c.args);
    return std::vector<std::vector<BYTE>>{FrameBytes(filter, 0, &env),
                                          FrameBytes(filter, 1, &env)};
  };
  std::vector<std::vector<std::vector<BYTE>>> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { together[t] = filtered(modules[t]->env, t); });
  }
  for (std::thread& thread : threads) thread.join();

  ModuleEnvironment module;
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(together[t], filtered(module.env, t));
  }
}

}  // namespace
}  // namespace velmo::test
