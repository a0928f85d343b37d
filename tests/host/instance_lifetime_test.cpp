// Many filter instances of both functions, over every format, made, used and
// dropped in turn. Each gives back its transforms, buffers and clip: the
// resident size of the process stays flat, and the sanitizer build's leak
// check finds nothing at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_clips.h"
#include "tests/support/sanitized_build.h"

namespace velmo::test {
namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

TEST(InstanceLifetime, ManyInstancesComeAndGoWithoutGrowth) {
  ModuleEnvironment module;
  const PixelFormat formats[] = {PixelFormat::YUV420, PixelFormat::YUV422, PixelFormat::YUV444,
                                 PixelFormat::YUV411, PixelFormat::Y8,     PixelFormat::YUY2,
                                 PixelFormat::RGB24,  PixelFormat::RGB32};
  std::vector<PClip> sources;
  for (PixelFormat format : formats) {
    sources.push_back(MakeClip(module.env, format, 128, 96, 1, NoiseByte));
  }
  const std::vector<Argument> restoreArgs{{"x", 3}, {"y", 1}};
  const std::vector<Argument> blurArgs{{"x", 4}};
  // One instance per call, dropped at once after its frame.
  auto cycle = [&](int i) {
    const PClip& source = sources[i % sources.size()];
    const bool restore = i % 2 == 0;
    const PClip filter = Call(module.env, restore ? "ZvRestore" : "ZvBlur", source,
                              restore ? restoreArgs : blurArgs);
    EXPECT_EQ(FrameBytes(filter, 0, &module.env).size(), FrameBytes(source, 0, &module.env).size());
  };
  // The first rounds plan every transform once; the planner keeps what it learnt.
  constexpr int kWarmUp = 32;
  constexpr int kCycles = 320;
  for (int i = 0; i < kWarmUp; ++i) cycle(i);
  const long baseline = ResidentKiB();
  for (int i = 0; i < kCycles; ++i) cycle(i);
  if (kSanitized) return;
  EXPECT_LE(ResidentKiB(), baseline + 8 * 1024) << "resident KiB before: " << baseline;
}

}  // namespace
}  // namespace velmo::test
