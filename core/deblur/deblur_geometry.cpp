#include "core/deblur/deblur_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/design/psf.h"
#include "core/fft/transform_size.h"

namespace velmo {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

int MirrorIndex(long long j, int n) {
  const long long period = 2LL * n;
  long long m = j % period;
  if (m < 0) m += period;
  return static_cast<int>(m >= n ? period - 1 - m : m);
}

int DeblurHalfExtent(bool line, int x, int y) { return line ? std::max(x, std::abs(y)) : x; }

int DeblurTransformSide(int n, int halfExtent) {
  const int margin = std::max(32, 2 * halfExtent + 8);
  if (n > INT_MAX - 2 * margin) return 0;
  int factorScratch[64];
  return ChooseTransformSize(n + 2 * margin, factorScratch);
}

std::vector<PsfSample> DeblurPsfSamples(bool line, int x, int y) {
  // Drawn into the smallest buffer that holds it, centred at (rows / 2, columns / 2).
  const int ey = line ? std::abs(y) : x;
  const int columns = 2 * x + 1;
  const int rows = 2 * ey + 1;
  std::vector<float> grid(static_cast<size_t>(columns) * rows);
  BuildPsf(x, grid.data(), line, y, columns, rows, 0.0f);
  std::vector<PsfSample> samples;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const float v = grid[static_cast<size_t>(r) * columns + c];
      if (v != 0.0f) samples.push_back({r - ey, c - x, v});
    }
  }
  return samples;
}

ExtensionAxis MakeExtensionAxis(int size, int n, double shear) {
  ExtensionAxis axis;
  axis.source.resize(static_cast<size_t>(size));
  axis.fade.assign(static_cast<size_t>(size), 1.0f);
  const int gap = size - n;
  const int below = gap - gap / 2;
  for (int i = 0; i < size; ++i) {
    // Positions past the far mirror wrap to before position 0.
    const long long virtualIndex = i < n + below ? i : static_cast<long long>(i) - size;
    axis.source[static_cast<size_t>(i)] = MirrorIndex(virtualIndex, n);
  }
  if (shear != 0.0) {
    axis.shift.assign(static_cast<size_t>(size), 0);
    axis.fraction.assign(static_cast<size_t>(size), 0.0f);
    for (int i = n; i < size; ++i) {
      // The mirror's axis lies half a sample past the edge the position is nearer along the
      // periodic extension: after the far end, or (wrapped) before position 0.
      const double fromAxis = i < n + below ? i - (n - 0.5) : (i - size) + 0.5;
      const double offset = shear * fromAxis;
      const double whole = std::floor(offset);
      axis.shift[static_cast<size_t>(i)] = static_cast<int>(whole);
      axis.fraction[static_cast<size_t>(i)] = static_cast<float>(offset - whole);
    }
  }
  for (int u = 1; u <= gap; ++u) {
    const double d = std::min(u, gap + 1 - u) / ((gap + 1) / 2.0);
    axis.fade[static_cast<size_t>(n + u - 1)] =
        static_cast<float>(0.5 + 0.5 * std::cos(kPi * std::min(d, 1.0)));
  }
  return axis;
}

MirrorShears LineMirrorShears(bool line, double x, double y) {
  if (!line || x == 0.0 || y == 0.0) return {};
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
