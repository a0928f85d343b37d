// The velmo tool's memory over a long run. Its output is read frame by frame,
// and its resident size, once the first few hundred frames are out, stays
// where it was, at every thread count: nothing is kept per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/cli/tool_process.h"
#include "tests/support/sanitized_build.h"

namespace velmo::test {
namespace {

TEST(VelmoMemory, ResidentSizeStaysFlatOverALongRun) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's quarantine keeps freed memory resident";
  constexpr int kFrames = 1500;
  constexpr int kWarmUp = 300;  // frames after which the baseline is taken
  constexpr int kEvery = 100;   // frames between samples
  constexpr long kSlackKiB = 8 * 1024;
  constexpr size_t kFrameBytes = 6 + 256 * 192 * 3 / 2;  // "FRAME\n" and a 4:2:0 picture
  ScratchDir dir;
  for (const char* threads : {"1", "4", "8"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    PipedProcess velmo(VELMO_TOOL_FILE,
                       {"-i", "testcard:256x192:" + std::to_string(kFrames), "-o", "-", "-t",
                        threads, "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4)"},
                       dir);
    std::string bytes;
    do {
      ASSERT_TRUE(velmo.Read(1, bytes)) << velmo.Finish().err;
    } while (bytes != "\n");
    long baseline = 0;
    long highest = 0;
    for (int n = 1; n <= kFrames; ++n) {
      ASSERT_TRUE(velmo.Read(kFrameBytes, bytes)) << "frame " << n << ": " << velmo.Finish().err;
      if (n % kEvery != 0) continue;
      const long resident = velmo.ResidentKiB();
      if (n == kWarmUp) baseline = resident;
      if (n > kWarmUp) highest = std::max(highest, resident);
    }
    const ProcessResult r = velmo.Finish();
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GT(baseline, 0);
    EXPECT_LE(highest, baseline + kSlackKiB)
        << "resident KiB after " << kWarmUp << " frames: " << baseline
        << ", highest later: " << highest;
  }
}

}  // namespace
}  // namespace velmo::test
