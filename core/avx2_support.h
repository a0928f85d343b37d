#pragma once
// Whether loops may have AVX2 forms: compiled in where the compiler takes per-function targets
// on x86 (VELMO_AVX2, functions marked VELMO_TARGET_AVX2). Which form runs is chosen from a
// CpuLevel (core/cpu_level.h) when a filter is built.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELMO_AVX2 1
#define VELMO_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif
