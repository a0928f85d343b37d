// The tool's wisdom by default: with no option it reads and writes the per-user cache
// ($XDG_CACHE_HOME/velmo/fftwf.wisdom, here in the test's folder), so every run after the first
// plans from the first one's measurements and writes the same bytes, at every thread count;
// --no-wisdom and VELMO_WISDOM=off keep away from it, and a cache that holds no wisdom is
// replaced with one line on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/tool_process.h"

namespace velmo::test {
namespace {

constexpr const char* kScript =
    "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4).ZvBlur(x=3).ZvDeblur(x=3, y=0, iter=2)";

class VelmoWisdomTest : public ::testing::Test {
 protected:
  VelmoWisdomTest()
      : wisdom_("VELMO_WISDOM", nullptr), cache_("XDG_CACHE_HOME", dir_.File("cache").c_str()) {}

  ProcessResult Velmo(std::vector<std::string> args) {
    for (const char* a : {"-i", "testcard:320x240:6", "-o", "-", kScript}) args.push_back(a);
    return RunProcess(VELMO_TOOL_FILE, args, dir_);
  }
  std::string CacheFile() const { return dir_.File("cache/velmo/fftwf.wisdom"); }

  ScratchDir dir_;
  ScopedVariable wisdom_;
  ScopedVariable cache_;
};

TEST_F(VelmoWisdomTest, TheCacheGivesEveryRunTheSameBytes) {
  const ProcessResult first = Velmo({"-t", "1"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  ASSERT_EQ(ReadFile(CacheFile()).rfind("(fftw-3", 0), 0u) << "no wisdom in the cache";
  for (const char* threads : {"1", "4", "15"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    const ProcessResult r = Velmo({"-t", threads});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == first.out) << "the output differs from the first run's";
  }
}

TEST_F(VelmoWisdomTest, OffLeavesTheCacheAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* variable;  // VELMO_WISDOM
  };
  const Case cases[] = {
      {"--no-wisdom", {"--no-wisdom"}, nullptr},
      {"VELMO_WISDOM=off", {}, "off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable variable("VELMO_WISDOM", c.variable);
    const ProcessResult r = Velmo(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(CacheFile()), "");
  }
}

TEST_F(VelmoWisdomTest, ACacheThatHoldsNoWisdomIsReplacedWithOneLine) {
  const ProcessResult made = Velmo({"--no-wisdom", "-t", "2"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::filesystem::create_directories(dir_.File("cache/velmo"));
  WriteFile(CacheFile(), "(not wisdom");
  const ProcessResult r = Velmo({"-t", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "velmo: " + CacheFile() +
                       " holds no FFTW wisdom this library reads; replacing it\n");
  EXPECT_EQ(ReadFile(CacheFile()).rfind("(fftw-3", 0), 0u) << "the cache was not replaced";
  EXPECT_EQ(r.out.size(), made.out.size());
}

}  // namespace
}  // namespace velmo::test
