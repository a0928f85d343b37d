#include "core/deblur/gradient_pass.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/avx2_support.h"

namespace velmo {

namespace {

// out[c] = S(b[c] - a[c]) for c < n, sample by sample: the form below the Avx2 level.
void ShrinkDifferencesPortable(const float* a, const float* b, float* out, int n,
                       const ShrinkTable& table) {
  for (int c = 0; c < n; ++c) out[c] = Shrink(table, b[c] - a[c]);
}

#if VELMO_AVX2
// Eight shrinks with the operations of Shrink, in the same order, so the values are the same:
// the two table nodes come from gathers, and the cases (zero, table, tail) are selected by
// masks.
VELMO_TARGET_AVX2 inline __m256 Shrink8(__m256 v, const ShrinkTable& table) {
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 a = _mm256_andnot_ps(signBit, v);
  const __m256 threshold = _mm256_set1_ps(table.threshold);
  // Most differences of a picture lie below the threshold: then all eight are 0, with no
  // gathers.
  const __m256 above = _mm256_cmp_ps(a, threshold, _CMP_GT_OQ);
  if (_mm256_movemask_ps(above) == 0) return _mm256_and_ps(v, signBit);
  const __m256 p = _mm256_mul_ps(_mm256_sub_ps(a, threshold), _mm256_set1_ps(kShrinkNodesPerUnit));
  const __m256 last = _mm256_set1_ps(static_cast<float>(kShrinkNodes - 1));
  // Clamped so that every lane gathers inside the table; the lanes outside it are replaced.
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(p, _mm256_setzero_ps()),
                                       _mm256_set1_ps(static_cast<float>(kShrinkNodes - 2)));
  const __m256i i = _mm256_cvttps_epi32(clamped);
  // Each lane's two neighbouring nodes in one 8-byte load: on some processors (AMD's before
  // Zen 3) eight such loads and four shuffles cost less than two gather instructions.
  alignas(32) int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), i);
  const float* const nodes = table.values.data();
  auto pair = [&](int a, int b) {
    long long low;
    long long high;
    std::memcpy(&low, nodes + at[a], sizeof low);
    std::memcpy(&high, nodes + at[b], sizeof high);
    return _mm_castsi128_ps(_mm_set_epi64x(high, low));
  };
  const __m128 p01 = pair(0, 1);
  const __m128 p23 = pair(2, 3);
  const __m128 p45 = pair(4, 5);
  const __m128 p67 = pair(6, 7);
  const __m256 lo = _mm256_set_m128(_mm_shuffle_ps(p45, p67, _MM_SHUFFLE(2, 0, 2, 0)),
                                    _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256 hi = _mm256_set_m128(_mm_shuffle_ps(p45, p67, _MM_SHUFFLE(3, 1, 3, 1)),
                                    _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m256 inside =
      _mm256_add_ps(lo, _mm256_mul_ps(_mm256_sub_ps(hi, lo), _mm256_sub_ps(p, _mm256_cvtepi32_ps(i))));
  const __m256 tail = _mm256_sub_ps(a, _mm256_set1_ps(table.tailShift));
  __m256 w = _mm256_blendv_ps(inside, tail, _mm256_cmp_ps(p, last, _CMP_GE_OQ));
  w = _mm256_and_ps(w, above);
  return _mm256_or_ps(w, _mm256_and_ps(v, signBit));
}

VELMO_TARGET_AVX2 void ShrinkDifferencesAvx2(const float* a, const float* b,
                                                           float* out, int n,
                                                           const ShrinkTable& table) {
  int c = 0;
  for (; c + 8 <= n; c += 8) {
    const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(b + c), _mm256_loadu_ps(a + c));
    _mm256_storeu_ps(out + c, Shrink8(d, table));
  }
  ShrinkDifferencesPortable(a + c, b + c, out + c, n - c, table);
}

#endif

using ShrinkRow = GradientPass::ShrinkRow;

ShrinkRow ShrinkRowFor(CpuLevel level) {
#if VELMO_AVX2
  if (level >= CpuLevel::Avx2) return ShrinkDifferencesAvx2;
#endif
  (void)level;
  return ShrinkDifferencesPortable;
}

// wx of one row: the shrunk periodic difference to the right.
void ShrinkRowGradient(const float* x, float* wx, int width, const ShrinkTable& table,
                       ShrinkRow shrinkRow) {
  shrinkRow(x, x + 1, wx, width - 1, table);
  wx[width - 1] = Shrink(table, x[0] - x[width - 1]);
}

// z of one row from the shrunk gradients of the row (wx, wy) and the vertical one above it.
void DivergenceRow(const float* wx, const float* wy, const float* wyAbove, float* z, int width) {
  z[0] = (wx[width - 1] - wx[0]) + (wyAbove[0] - wy[0]);
  for (int c = 1; c < width; ++c) z[c] = (wx[c - 1] - wx[c]) + (wyAbove[c] - wy[c]);
}

}  // namespace

GradientPass::GradientPass(CpuLevel level) : shrinkRow_(ShrinkRowFor(level)) {}

void GradientPass::ShrinkDivergence(float* buffer, int width, int height,
                                    const ShrinkTable& table, float* rows) const {
  const ShrinkRow shrinkRow = shrinkRow_;
  float* const wx = rows;
  float* wy = rows + width;
  float* wyAbove = rows + 2 * width;
  float* const firstRow = rows + 3 * width;
  auto row = [&](int r) { return buffer + static_cast<ptrdiff_t>(r) * width; };
  // Row 0 is overwritten first but is the lower neighbour of the last row; the last row's
  // vertical gradient is the one above row 0.
  std::copy_n(row(0), width, firstRow);
  shrinkRow(row(height - 1), firstRow, wyAbove, width, table);
  for (int r = 0; r < height; ++r) {
    float* const x = row(r);
    const float* const below = r + 1 < height ? row(r + 1) : firstRow;
    ShrinkRowGradient(x, wx, width, table, shrinkRow);
    shrinkRow(x, below, wy, width, table);
    // x(r) is no longer needed: row r + 1 reads only itself and the row after it.
    DivergenceRow(wx, wy, wyAbove, x, width);
    std::swap(wy, wyAbove);
  }
}

void GradientPass::ShrinkDivergenceRows(const float* x, int width, int height, int first,
                                        int count, const ShrinkTable& table, float* rows,
                                        float* out, std::ptrdiff_t outStride) const {
  const ShrinkRow shrinkRow = shrinkRow_;
  float* const wx = rows;
  float* wy = rows + width;
  float* wyAbove = rows + 2 * width;
  auto row = [&](int r) { return x + static_cast<ptrdiff_t>(r) * width; };
  shrinkRow(row(first > 0 ? first - 1 : height - 1), row(first), wyAbove, width, table);
  for (int r = first; r < first + count; ++r) {
    const float* const below = row(r + 1 < height ? r + 1 : 0);
    ShrinkRowGradient(row(r), wx, width, table, shrinkRow);
    shrinkRow(row(r), below, wy, width, table);
    DivergenceRow(wx, wy, wyAbove, out + (r - first) * outStride, width);
    std::swap(wy, wyAbove);
  }
}

}  // namespace velmo
