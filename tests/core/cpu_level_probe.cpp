// Prints the level filters are built for, asked twice: before and after VELMO_CPU is set to
// "sse2" in this process, which must change nothing once the level has been read.
#include <cstdio>
#include <cstdlib>

#include "core/cpu_level.h"

int main() {
  const char* first = velmo::CpuLevelName(velmo::ActiveCpuLevel());
  setenv("VELMO_CPU", "sse2", 1);
  std::printf("%s %s\n", first, velmo::CpuLevelName(velmo::ActiveCpuLevel()));
  return 0;
}
