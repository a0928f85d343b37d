#include "cli/chain_memory.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(ChainMemoryTest, ChainsBeyondTheFirstFitInThreeQuartersOfTheFreeMemory) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  const struct {
    int wanted;
    int64_t perChain;
    int64_t available;
    int chains;
  } cases[] = {
      {15, 100 * kMiB, 16000 * kMiB, 15},  // plenty
      {15, 1200 * kMiB, 4000 * kMiB, 3},   // 3000 MiB hold two more
      {15, 1200 * kMiB, 1000 * kMiB, 1},   // not even one more: the first runs alone
      {1, 1200 * kMiB, 0, 1},
      {8, -1, 4000 * kMiB, 8},             // cost unknown
      {8, 100 * kMiB, -1, 8},              // free memory unknown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wanted) + " wanted, " + std::to_string(c.perChain) + " each, " +
                 std::to_string(c.available) + " free");
    EXPECT_EQ(ChainsThatFit(c.wanted, c.perChain, c.available), c.chains);
  }
  EXPECT_GT(AvailableMemoryBytes(), 0);
  EXPECT_GT(ResidentBytes(), 0);
  EXPECT_EQ(MemoryText(int64_t{3} << 29), "1.5 GB");
  EXPECT_EQ(MemoryText(350 * kMiB), "350 MB");
}

}  // namespace
}  // namespace velmo
