// VELMO_CPU, which is read once a process: each value in a process of its own (the probe), its
// level against the machine's as this process finds it.
#include "core/cpu_level.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmo {
namespace {

// What the probe prints when started with VELMO_CPU set to value, or unset for nullopt.
std::string ProbeWith(const std::optional<std::string>& value) {
  if (value) {
    setenv("VELMO_CPU", value->c_str(), 1);
  } else {
    unsetenv("VELMO_CPU");
  }
  std::string out;
  if (FILE* pipe = popen(CPU_LEVEL_PROBE_FILE, "r")) {
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(pclose(pipe), 0);
  } else {
    ADD_FAILURE() << "cannot start " << CPU_LEVEL_PROBE_FILE;
  }
  unsetenv("VELMO_CPU");
  return out;
}

TEST(CpuLevel, VelmoCpuLowersTheLevelAndNeverRaisesIt) {
  const CpuLevel machine = MachineCpuLevel();
  auto lowered = [machine](CpuLevel level) { return level < machine ? level : machine; };
  const struct {
    std::optional<std::string> value;
    CpuLevel expected;
  } cases[] = {
      {std::nullopt, machine},
      {"sse2", CpuLevel::Sse2},
      {"ssse3", lowered(CpuLevel::Ssse3)},
      {"avx2", lowered(CpuLevel::Avx2)},
      // Names are matched exactly; anything else leaves the machine's level.
      {"AVX2", machine},
      {"SSE2", machine},
      {"avx512", machine},
      {"garbage", machine},
      {"", machine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? "VELMO_CPU=" + *c.value : "VELMO_CPU unset");
    // Asked again after the probe sets VELMO_CPU=sse2 itself: the first reading holds.
    const std::string name = CpuLevelName(c.expected);
    EXPECT_EQ(ProbeWith(c.value), name + " " + name + "\n");
  }
}

}  // namespace
}  // namespace velmo
