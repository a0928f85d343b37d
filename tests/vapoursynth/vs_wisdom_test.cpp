// The module's own wisdom in a host, across processes: with one wisdom file (VELMO_WISDOM=FILE,
// or the per-user cache it makes by default), every process makes the same plans, so a chain's
// frames come out byte for byte the same in each run and at every thread count. A file that
// holds no wisdom is nothing fatal, and is left alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/tool_process.h"

namespace velmo::test {
namespace {

class VsWisdom : public ::testing::Test {
 protected:
  // The child's frames at that thread count, or "" with a test failure.
  std::string Frames(int threads) {
    const std::string out = dir_.File("frames" + std::to_string(runs_++));
    ScopedVariable outVariable("VELMO_TEST_FRAMES_OUT", out.c_str());
    ScopedVariable threadVariable("VELMO_TEST_THREADS", std::to_string(threads).c_str());
    const ProcessResult r = RunProcess(VELMO_VS_FRAMES_CHILD, {}, dir_);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return ReadFile(out);
  }

  ScratchDir dir_;
  int runs_ = 0;
};

TEST_F(VsWisdom, OneWisdomGivesTheSameBytesInEveryProcessAndAtEveryThreadCount) {
  struct Case {
    const char* name;
    std::string wisdom;  // VELMO_WISDOM; empty: unset, so the cache in XDG_CACHE_HOME
    std::string file;    // where the wisdom is then kept
  };
  const Case cases[] = {
      {"VELMO_WISDOM=FILE", dir_.File("given.wisdom"), dir_.File("given.wisdom")},
      {"the per-user cache", "", dir_.File("cache/velmo/fftwf.wisdom")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable wisdom("VELMO_WISDOM", c.wisdom.empty() ? nullptr : c.wisdom.c_str());
    ScopedVariable cache("XDG_CACHE_HOME", dir_.File("cache").c_str());
    const std::string first = Frames(1);
    ASSERT_FALSE(first.empty());
    const std::string kept = ReadFile(c.file);
    EXPECT_NE(kept, "") << "the first run kept no wisdom";
    for (int threads : {1, 4, 15}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      EXPECT_TRUE(Frames(threads) == first) << "the frames differ from the first run's";
    }
  }
}

TEST_F(VsWisdom, AFileThatHoldsNoWisdomIsLeftAloneAndNothingFails) {
  const std::string file = dir_.File("not.wisdom");
  WriteFile(file, "not wisdom\n");
  ScopedVariable wisdom("VELMO_WISDOM", file.c_str());
  EXPECT_FALSE(Frames(4).empty());
  EXPECT_EQ(ReadFile(file), "not wisdom\n");
}

TEST_F(VsWisdom, OffReadsAndWritesNone) {
  ScopedVariable wisdom("VELMO_WISDOM", "off");
  ScopedVariable cache("XDG_CACHE_HOME", dir_.File("cache").c_str());
  EXPECT_FALSE(Frames(2).empty());
  EXPECT_EQ(ReadFile(dir_.File("cache/velmo/fftwf.wisdom")), "");
}

}  // namespace
}  // namespace velmo::test
