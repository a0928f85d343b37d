// The velmo tool's memory: over a long run its resident size, once the first
// few hundred frames are out, stays where it was at every thread count
// (nothing is kept per frame); and a tiny input declaring a huge picture
// costs no more than its bytes before it is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST(VelmoMemory, ATinyInputDeclaringAHugePictureIsRefusedCheaply) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own memory is not the tool's";
  constexpr long kLimitKiB = 100 * 1024;  // an 8192x8192 4:2:0 frame alone is 96 MiB
  const std::string header = "YUV4MPEG2 W8192 H8192 C420\n";
  ScratchDir dir;
  WriteFile(dir.File("short.y4m"), header + "FRAME\n" + std::string(5000, 'x'));
  WriteFile(dir.File("header.y4m"), header);
  // A PNG whose header declares 8192x8192 RGB but whose pixels stop at once.
  WriteFile(dir.File("huge.png"),
            std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x20\0\0\0\x20\0\x08\x02\0\0\0"
                        "\xfd\xc8\x5d\x0e\0\0\0\0IEND\xae\x42\x60\x82",
                        8 + 25 + 12));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string stdinBytes;  // fed through a pipe when "-" is the input
  } cases[] = {
      {"short file", {"-i", dir.File("short.y4m")}, ""},
      {"header-only file", {"-i", dir.File("header.y4m")}, ""},
      {"header-only pipe", {"-i", "-"}, header},
      {"pipe ending inside the first frame", {"-i", "-"}, header + "FRAME\n" + std::string(5000, 'x')},
      {"PNG", {"-i", dir.File("huge.png")}, ""},
  };
  for (const auto& c : cases) {
    for (const char* threads : {"1", "16"}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + threads);
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"-o", dir.File("out.y4m"), "-t", threads,
                               "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4)"});
      const ProcessResult r = RunProcessFed(VELMO_TOOL_FILE, args, dir, c.stdinBytes);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
      EXPECT_LT(r.peakRssKiB, kLimitKiB) << r.err;
    }
  }
}

}  // namespace
}  // namespace velmo::test
