/*
 * Replaces a Newton solve per sample with a table lookup. MakeShrinkTable solves the minimiser
 * once per node for one beta, and Shrink then needs a compare and at most one interpolation. A
 * table holds for its own beta only, so a change of beta along a schedule needs another table.
 */
#include "core/deblur/shrink_table.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

constexpr double kAlpha = 2.0 / 3.0;

}  // namespace

ShrinkThreshold ShrinkThresholdFor(double beta) {
  const double wt = std::pow(2.0 * (1.0 - kAlpha) / beta, 1.0 / (2.0 - kAlpha));
  return {wt + kAlpha / beta * std::pow(wt, kAlpha - 1.0), wt};
}

double ExactShrink(double a, double beta) {
  if (a <= ShrinkThresholdFor(beta).vt) return 0.0;
  double w = a;
  for (int i = 0; i < 100; ++i) {
    const double step = (kAlpha * std::pow(w, kAlpha - 1.0) + beta * (w - a)) /
                        (kAlpha * (kAlpha - 1.0) * std::pow(w, kAlpha - 2.0) + beta);
    w -= step;
    if (std::fabs(step) <= 1e-15 * w) break;
  }
  return w;
}

ShrinkTable MakeShrinkTable(double beta) {
  const ShrinkThreshold t = ShrinkThresholdFor(beta);
  ShrinkTable table;
  const double spacing = 1.0 / kShrinkNodesPerUnit;
  double last = t.wt;
  for (int j = 0; j < kShrinkNodes; ++j) {
    // ExactShrink gives 0 at v_t itself, so node 0 takes w_t directly; with 0 there, the first
    // cell would ramp up from 0 instead of jumping.
    last = j == 0 ? t.wt : ExactShrink(t.vt + j * spacing, beta);
    table.values[static_cast<size_t>(j)] = static_cast<float>(last);
  }
  table.threshold = static_cast<float>(t.vt);
  table.tailShift = static_cast<float>(t.vt + (kShrinkNodes - 1) * spacing - last);
  return table;
}

float Shrink(const ShrinkTable& table, float v) {
  const float a = std::fabs(v);
  float w = 0.0f;
  if (a > table.threshold) {
    const float p = (a - table.threshold) * kShrinkNodesPerUnit;
    // Besides choosing the tail, this keeps i at most 1023, so that node i + 1 exists.
    if (p >= static_cast<float>(kShrinkNodes - 1)) {
      w = a - table.tailShift;
    } else {
      const int i = static_cast<int>(p);
      const float lo = table.values[static_cast<size_t>(i)];
      const float hi = table.values[static_cast<size_t>(i) + 1];
      w = lo + (hi - lo) * (p - static_cast<float>(i));
    }
  }
  return std::copysign(w, v);
}

std::vector<double> BetaSchedule(int iterations) {
  if (iterations <= 1) return {8.0};
  // Four iterations take 32^(1/3), about 3.17, and end at 256; six would need only 2, so 2 sqrt 2
  // applies and they end near 1448.
  const double ratio =
      std::max(2.0 * std::sqrt(2.0), std::pow(256.0 / 8.0, 1.0 / (iterations - 1)));
  std::vector<double> betas;
  for (int i = 0; i < iterations; ++i) betas.push_back(8.0 * std::pow(ratio, i));
  return betas;
}

std::vector<double> WarmStartSchedule() { return {16.0, 56.0, 196.0}; }

}  // namespace velmo
