#pragma once
// The instruction-set level the per-frame kernels are chosen for. Every filter picks its kernels
// once, when it is built, from a level; tests build filters at every level the machine has, so
// that each form runs on any machine.

#include <vector>

namespace velmo {

// Ordered: a level includes everything below it. Sse2 is the x86-64 baseline, the forms every
// machine runs; Ssse3 adds a byte shuffle for packed 24-bit RGB; Avx2 eight floats a vector.
enum class CpuLevel { Sse2, Ssse3, Avx2 };

// The highest level that this processor runs and this build has forms for.
CpuLevel MachineCpuLevel();

// The level filters are built for: MachineCpuLevel, lowered to the level that the environment
// variable VELMO_CPU names ("sse2", "ssse3" or "avx2") when it names a lower one. A level above
// the machine's, or a name that is none of these, changes nothing. Read once, at the first call.
CpuLevel ActiveCpuLevel();

// Every level from Sse2 up to MachineCpuLevel, lowest first.
std::vector<CpuLevel> MachineCpuLevels();

// "sse2", "ssse3" or "avx2".
const char* CpuLevelName(CpuLevel level);

}  // namespace velmo
