#pragma once
// Rounding of a transform side up to a length the FFT library transforms efficiently.

// Returns the first of n, n + 4, n + 8, ... whose prime factors are all 2, 3 or 5, so the
// result keeps n's remainder modulo 4. factorScratch is the caller's list of 64 ints (32 pairs
// of factor and quotient); it is overwritten and holds nothing of use afterwards. Returns 0,
// touching nothing, if n < 1 or if no such length fits in an int.

namespace velmo {
int ChooseTransformSize(int n, int* factorScratch);

}  // namespace velmo
