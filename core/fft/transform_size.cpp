#include "core/fft/transform_size.h"

#include <climits>
#include <cmath>

namespace velmo {

namespace {

// Factors c by trial division into (factor, quotient) pairs written from pairs[0] on and
// returns the largest factor. Divisors are tried in the order 4, 2, 3, 5, 7, 9, ..., each
// repeated while it divides; once a divisor passes floor(sqrt(c)), what is left is prime and
// is taken whole. A 32-bit c has at most 19 factors here, well within the 32 pairs.
int LargestFactor(int c, int* pairs) {
  // The bound comes from c itself and stays fixed while c is reduced.
  const int bound = static_cast<int>(std::floor(std::sqrt(static_cast<double>(c))));
  int* next = pairs;
  int divisor = 4;
  int rest = c;
  do {
    while (rest % divisor != 0) {
      divisor = divisor == 4 ? 2 : divisor == 2 ? 3 : divisor + 2;
      if (divisor > bound) divisor = rest;
    }
    next[0] = divisor;
    next[1] = rest / divisor;
    rest /= divisor;
    next += 2;
  } while (rest > 1);
  // The first pair with quotient 1 is the last one written and holds the largest factor.
  const int* pair = pairs;
  while (pair[1] != 1) pair += 2;
  return pair[0];
}

}  // namespace

int ChooseTransformSize(int n, int* factorScratch) {
  if (n < 1) return 0;
  for (int candidate = n;; candidate += 4) {
    if (LargestFactor(candidate, factorScratch) <= 5) return candidate;
    if (candidate > INT_MAX - 4) return 0;
  }
}

}  // namespace velmo
