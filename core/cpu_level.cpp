/*
 * Detects the processor's level, lets the environment lower it, and keeps both answers in function
 * statics, so they stay fixed for the whole process.
 */
#include "core/cpu_level.h"

#include <cstdlib>
#include <cstring>

#include "core/avx2_support.h"

namespace velmo {
namespace {

constexpr CpuLevel kLevels[] = {CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Avx2};

CpuLevel DetectLevel() {
#if VELMO_AVX2
  // Highest first, since a processor with AVX2 also reports SSSE3.
  if (__builtin_cpu_supports("avx2")) return CpuLevel::Avx2;
  if (__builtin_cpu_supports("ssse3")) return CpuLevel::Ssse3;
#endif
  return CpuLevel::Sse2;
}

CpuLevel LoweredByEnvironment(CpuLevel machine) {
  const char* const name = std::getenv("VELMO_CPU");
  if (name == nullptr) return machine;
  for (CpuLevel level : kLevels) {
    // The lower of the two: "ssse3" on an Avx2 machine gives Ssse3, "avx2" on an Sse2 machine
    // stays Sse2.
    if (std::strcmp(name, CpuLevelName(level)) == 0) return level < machine ? level : machine;
  }
  return machine;
}

}  // namespace

CpuLevel MachineCpuLevel() {
  static const CpuLevel level = DetectLevel();
  return level;
}

CpuLevel ActiveCpuLevel() {
  static const CpuLevel level = LoweredByEnvironment(MachineCpuLevel());
  return level;
}

std::vector<CpuLevel> MachineCpuLevels() {
  std::vector<CpuLevel> levels;
  // kLevels ascends, which makes the result lowest first.
  for (CpuLevel level : kLevels) {
    if (level <= MachineCpuLevel()) levels.push_back(level);
  }
  return levels;
}

const char* CpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::Sse2: return "sse2";
    case CpuLevel::Ssse3: return "ssse3";
    case CpuLevel::Avx2: return "avx2";
  }
  // Reached just for a value outside the enum.
  return "sse2";
}

}  // namespace velmo
