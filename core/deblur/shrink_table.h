#pragma once
// The shrinkage of the sparse prior: for a weight beta, S(v) = argmin over w of
// |w|^(2/3) + beta / 2 (w - v)^2, read from a table of its values.

#include <array>
#include <vector>

namespace velmo {

// Nodes of a table: v_t + j * 2 / 1024 for j = 0 .. 1024, so it spans 2 units of the data
// ([0, 1] for the full sample range) above the threshold.
constexpr int kShrinkNodes = 1025;
constexpr float kShrinkNodesPerUnit = 512.0f;

// Below the threshold v_t the minimiser is 0; at v_t it jumps to w_t. For the exponent 2/3,
// w_t = (2 / (3 beta))^(3/4) and v_t = w_t + (2/3) / beta * w_t^(-1/3) = 2 w_t.
struct ShrinkThreshold {
  double vt;
  double wt;
};
ShrinkThreshold ShrinkThresholdFor(double beta);

// The exact minimiser for a >= 0 in double precision: 0 up to v_t, else the larger root of
// (2/3) w^(-1/3) + beta (w - a) = 0 by Newton's method from w = a (the function is convex and
// increasing there, so the steps fall monotonically to the root), until a step is at most
// 1e-15 w.
double ExactShrink(double a, double beta);

// One beta's table, in single precision: the threshold, the minimiser at each node (node 0
// holds w_t), and the shift a - S(a) taken as constant beyond the last node.
struct ShrinkTable {
  float threshold;
  float tailShift;
  std::array<float, kShrinkNodes> values;
};
ShrinkTable MakeShrinkTable(double beta);

// S(v) from the table: 0 for |v| <= threshold; else, with p = (|v| - threshold) * 512,
// linear interpolation between nodes floor(p) and floor(p) + 1, or |v| - tailShift for
// p >= 1024; the sign of v.
float Shrink(const ShrinkTable& table, float v);

// The betas of the iterations: 8 r^i for i = 0 .. iterations - 1, r = max(2 sqrt 2,
// 32^(1 / (iterations - 1))) so that the last reaches at least 256; [8] for one iteration.
std::vector<double> BetaSchedule(int iterations);

// The betas of the schedule that starts from a lightly regularised smooth solution
// (kWarmStartWeight): 16, 56, 196 (16 x 3.5^i). Three iterations from there match or pass
// BetaSchedule(6) from the data, at about half its transforms.
std::vector<double> WarmStartSchedule();

// The smooth prior's weight for noise sigma, times this, gives the warm start's.
constexpr double kWarmStartWeight = 0.1;

}  // namespace velmo
