#include "core/deblur/deblur_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/fft/transform_size.h"

namespace velmo {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A line whose smaller component is below this many samples ends within a sixteenth of a
// sample of the axis-aligned line, whose straight mirror keeps it; a skewed mirror for it
// would need shears beyond any picture (2 L / x rows per column as x goes to 0).
constexpr double kAlignedLine = 1.0 / 16;

}  // namespace

int MirrorIndex(long long j, int n) {
  const long long period = 2LL * n;
  long long m = j % period;
  if (m < 0) m += period;
  return static_cast<int>(m >= n ? period - 1 - m : m);
}

int DeblurHalfExtent(const std::vector<PsfSample>& samples) {
  int extent = 0;
  for (const PsfSample& s : samples) extent = std::max({extent, std::abs(s.dx), std::abs(s.dy)});
  return extent;
}

int DeblurTransformSide(int n, int halfExtent) {
  const int margin = std::max(32, 2 * halfExtent + 8);
  if (n > INT_MAX - 2 * margin) return 0;
  int factorScratch[64];
  return ChooseTransformSize(n + 2 * margin, factorScratch);
}

std::vector<PsfSample> DeblurPsfSamples(const PsfGrid& psf) {
  std::vector<PsfSample> samples;
  for (int r = 0; r < psf.rows; ++r) {
    for (int c = 0; c < psf.columns; ++c) {
      const float v = static_cast<float>(psf.at(r, c));
      if (v != 0.0f) samples.push_back({r - psf.rows / 2, c - psf.columns / 2, v});
    }
  }
  return samples;
}

ExtensionAxis MakeExtensionAxis(int size, int n, double shear) {
  ExtensionAxis axis;
  axis.source.resize(static_cast<size_t>(size));
  axis.position.resize(static_cast<size_t>(size));
  axis.fade.assign(static_cast<size_t>(size), 1.0f);
  axis.shear = shear;
  const int gap = size - n;
  const int below = gap - gap / 2;
  for (int i = 0; i < size; ++i) {
    // Positions past the far mirror wrap to before position 0.
    const int virtualIndex = i < n + below ? i : i - size;
    axis.position[static_cast<size_t>(i)] = virtualIndex;
    axis.source[static_cast<size_t>(i)] = MirrorIndex(virtualIndex, n);
  }
  for (int u = 1; u <= gap; ++u) {
    const double d = std::min(u, gap + 1 - u) / ((gap + 1) / 2.0);
    axis.fade[static_cast<size_t>(n + u - 1)] =
        static_cast<float>(0.5 + 0.5 * std::cos(kPi * std::min(d, 1.0)));
  }
  return axis;
}

double MirrorOffset(double shear, long long p, int n) {
  if (p >= n) return shear * (static_cast<double>(p) - (n - 0.5));
  if (p < 0) return shear * (static_cast<double>(p) + 0.5);
  return 0.0;
}

MirrorShears LineMirrorShears(bool line, double x, double y) {
  if (!line || std::fabs(x) < kAlignedLine || std::fabs(y) < kAlignedLine) return {};
  return {-2.0 * y / x, -2.0 * x / y};
}

std::vector<float> EdgeRamp(int n, int d) {
  std::vector<float> ramp(static_cast<size_t>(n), 1.0f);
  for (int i = 0; i < n && d > 0; ++i) {
    const int dist = std::min(i, n - 1 - i);
    if (dist < d) {
      ramp[static_cast<size_t>(i)] =
          static_cast<float>(0.5 - 0.5 * std::cos(kPi * (dist + 0.5) / d));
    }
  }
  return ramp;
}

}  // namespace velmo
