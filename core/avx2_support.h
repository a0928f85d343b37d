#pragma once
// Whether loops may take their AVX2 forms: compiled in where the compiler takes per-function
// targets on x86 (VELMO_AVX2, functions marked VELMO_TARGET_AVX2), run where the processor has
// the instructions (HasAvx2).

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELMO_AVX2 1
#define VELMO_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif

namespace velmo {

#if VELMO_AVX2
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace velmo
