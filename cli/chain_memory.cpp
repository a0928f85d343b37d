/*
 * Reads memory figures from Linux's /proc and cgroup files and turns such figures into a number of
 * chains. The readers return -1 for what they cannot find out, and ChainsThatFit takes a negative
 * available as no limit. Nothing is cached, so each call sees the current state.
 */
#include "cli/chain_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace velmo {
namespace {

// The first number in the file at path; -1 when there is none ("max").
int64_t ReadNumber(const char* path) {
  std::ifstream in(path);
  int64_t value = -1;
  if (!(in >> value)) return -1;
  return value;
}

// The path of this process's control group (v2), empty when unknown.
std::string ControlGroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    // The v2 entry has an empty controller list: "0::/a" yields "/a".
    if (line.compare(0, 3, "0::") == 0) return line.substr(3);
  }
  return {};
}

}  // namespace

int64_t ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  if (!(in >> size >> resident)) return -1;
  // statm counts pages, not bytes.
  return resident * sysconf(_SC_PAGESIZE);
}

int64_t AvailableMemoryBytes() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  int64_t available = -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    int64_t kib = 0;
    if (fields >> name >> kib && name == "MemAvailable:") available = kib * 1024;
  }
  const std::string group = ControlGroup();
  if (!group.empty()) {
    const std::string base = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
    const int64_t limit = ReadNumber((base + "/memory.max").c_str());
    const int64_t used = ReadNumber((base + "/memory.current").c_str());
    // A limit of "max" reads as -1 and is skipped here, leaving the MemAvailable figure as it is.
    if (limit > 0 && used >= 0) {
      const int64_t room = std::max<int64_t>(0, limit - used);
      available = available < 0 ? room : std::min(available, room);
    }
  }
  return available;
}

int ChainsThatFit(int wanted, int64_t perChain, int64_t available) {
  // Returning here for perChain 0 also keeps the division below from dividing by zero.
  if (wanted <= 1 || perChain <= 0 || available < 0) return std::max(1, wanted);
  // Dividing by 4 before multiplying keeps a huge figure from overflowing. With available 8000,
  // perChain 1000 and wanted 8, more is 6 and the result 7.
  const int64_t more = available / 4 * 3 / perChain;
  return static_cast<int>(std::clamp<int64_t>(1 + more, 1, wanted));
}

std::string MemoryText(int64_t bytes) {
  char text[32];
  if (bytes >= (int64_t{1} << 30)) {
    std::snprintf(text, sizeof text, "%.1f GB", bytes / double(int64_t{1} << 30));
  } else {
    std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>(bytes >> 20));
  }
  return text;
}

}  // namespace velmo
