#include "core/design/psf_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmo {

namespace {

// An empty grid of the given half sizes.
PsfGrid EmptyGrid(int halfRows, int halfColumns) {
  PsfGrid grid;
  grid.rows = 2 * halfRows + 1;
  grid.columns = 2 * halfColumns + 1;
  grid.weights.assign(static_cast<size_t>(grid.rows) * grid.columns, 0.0);
  return grid;
}

double& At(PsfGrid& grid, int dy, int dx) {
  return grid.weights[static_cast<size_t>(dy + grid.rows / 2) * grid.columns +
                      (dx + grid.columns / 2)];
}

PsfGrid DrawLine(double x, double y) {
  const double extent = std::max(x, std::abs(y));
  if (extent == 0.0) {
    PsfGrid grid = EmptyGrid(0, 0);
    grid.weights[0] = 1.0;
    return grid;
  }
  const bool alongColumns = std::abs(y) <= x;
  // The minor offset at the major offset `extent`; for the row-major case its sign follows y,
  // so that a negative y mirrors the line top to bottom.
  const double slope = alongColumns ? y : (y < 0 ? -x : x);
  // The last major sample the segment reaches, and the minor samples it can reach.
  const int last = static_cast<int>(std::ceil(extent + 1.0)) - 1;
  const int minorReach = static_cast<int>(std::ceil(std::abs(slope))) + 1;
  PsfGrid grid = alongColumns ? EmptyGrid(minorReach, last) : EmptyGrid(last, minorReach);
  const double denominator = extent * (2.0 * extent + 1.0);
  for (int s = -last; s <= last; ++s) {
    const double low = std::max(s - 0.5, -(extent + 0.5));
    const double high = std::min(s + 0.5, extent + 0.5);
    const double covered = high - low;
    if (covered <= 0.0) continue;
    // The minor position is t / extent. At whole sizes t and the share below are integers,
    // and the weights are the exact quotients the integer drawing takes.
    const double t = 0.5 * (low + high) * slope;
    const double share = std::fmod(std::abs(t), extent);
    const long long whole = std::llround((std::abs(t) - share) / extent);
    const int minor = static_cast<int>(t < 0 ? -whole : whole);
    const int neighbour = t > 0 ? minor + 1 : minor - 1;
    const double main = covered * (extent - share) / denominator;
    const double rest = covered * share / denominator;
    if (alongColumns) {
      At(grid, minor, s) += main;
      if (share > 0.0) At(grid, neighbour, s) += rest;
    } else {
      At(grid, s, minor) += main;
      if (share > 0.0) At(grid, s, neighbour) += rest;
    }
  }
  return grid;
}

PsfGrid DrawDisk(double radius) {
  const int reach = static_cast<int>(std::ceil(radius)) + 1;
  PsfGrid grid = EmptyGrid(reach, reach);
  double total = 0.0;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      double w = 1.0;
      if (d > 0.0) {
        const double n = std::ceil(d);
        const double a = std::max(n - 1.0, d - 0.5);
        const double b = std::min(n, d + 0.5);
        w = std::clamp((radius - a) / (b - a), 0.0, 1.0);
      }
      At(grid, dy, dx) = w;
      total += w;
    }
  }
  for (double& w : grid.weights) w /= total;
  return grid;
}

std::vector<double> Gaussian(double sigma) {
  const int reach = static_cast<int>(std::ceil(4.0 * sigma));
  std::vector<double> g(static_cast<size_t>(2 * reach + 1));
  const double scale = 1.0 / (sigma * std::sqrt(2.0));
  double total = 0.0;
  for (int j = -reach; j <= reach; ++j) {
    const double v = 0.5 * (std::erf((j + 0.5) * scale) - std::erf((j - 0.5) * scale));
    g[static_cast<size_t>(j + reach)] = v;
    total += v;
  }
  for (double& v : g) v /= total;
  return g;
}

// The grid convolved with g along both axes (a separable Gaussian).
PsfGrid Convolve(const PsfGrid& grid, const std::vector<double>& g) {
  const int reach = static_cast<int>(g.size() / 2);
  PsfGrid across = EmptyGrid(grid.rows / 2, grid.columns / 2 + reach);
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      const double v = grid.at(r, c);
      if (v == 0.0) continue;
      for (size_t j = 0; j < g.size(); ++j) {
        across.weights[static_cast<size_t>(r) * across.columns + c + j] += v * g[j];
      }
    }
  }
  PsfGrid both = EmptyGrid(grid.rows / 2 + reach, across.columns / 2);
  for (int r = 0; r < across.rows; ++r) {
    for (int c = 0; c < across.columns; ++c) {
      const double v = across.at(r, c);
      for (size_t j = 0; j < g.size(); ++j) {
        both.weights[(r + j) * static_cast<size_t>(both.columns) + c] += v * g[j];
      }
    }
  }
  return both;
}

// Mirrored samples of a grid whose sums ran in mirrored orders made equal again: the grid is
// then point-symmetric exactly, as its spectrum is real.
void Symmetrise(PsfGrid& grid) {
  const size_t n = grid.weights.size();
  for (size_t i = 0; i < n / 2; ++i) {
    const double mean = 0.5 * (grid.weights[i] + grid.weights[n - 1 - i]);
    grid.weights[i] = grid.weights[n - 1 - i] = mean;
  }
}

}  // namespace

PsfGrid DrawPsfShape(const PsfShape& shape) {
  const PsfGrid base = shape.line ? DrawLine(shape.x, shape.y) : DrawDisk(shape.x);
  if (shape.sigma <= 0.0) return base;
  PsfGrid blurred = Convolve(base, Gaussian(shape.sigma));
  Symmetrise(blurred);
  return blurred;
}

PsfGrid Subsample(const PsfGrid& grid, int shiftX, int shiftY) {
  // Per axis: the tent weights of coarse sample m (|m| <= half) for fine sample n.
  auto tent = [](int fineHalf, int shift, int* coarseHalf) {
    const int s = 1 << shift;
    *coarseHalf = fineHalf / s + 1;
    std::vector<double> w(static_cast<size_t>(2 * *coarseHalf + 1) * (2 * fineHalf + 1));
    for (int m = -*coarseHalf; m <= *coarseHalf; ++m) {
      for (int n = -fineHalf; n <= fineHalf; ++n) {
        w[static_cast<size_t>(m + *coarseHalf) * (2 * fineHalf + 1) + (n + fineHalf)] =
            std::max(0.0, 1.0 - std::abs(n - s * m) / static_cast<double>(s));
      }
    }
    return w;
  };
  int halfColumns = 0;
  int halfRows = 0;
  const std::vector<double> across = tent(grid.columns / 2, shiftX, &halfColumns);
  const std::vector<double> down = tent(grid.rows / 2, shiftY, &halfRows);
  PsfGrid out = EmptyGrid(halfRows, halfColumns);
  double total = 0.0;
  for (int m = 0; m < out.rows; ++m) {
    for (int k = 0; k < out.columns; ++k) {
      double v = 0.0;
      for (int r = 0; r < grid.rows; ++r) {
        const double wr = down[static_cast<size_t>(m) * grid.rows + r];
        if (wr == 0.0) continue;
        for (int c = 0; c < grid.columns; ++c) {
          v += wr * across[static_cast<size_t>(k) * grid.columns + c] * grid.at(r, c);
        }
      }
      out.weights[static_cast<size_t>(m) * out.columns + k] = v;
      total += v;
    }
  }
  for (double& w : out.weights) w /= total;
  if (PointSymmetric(grid)) Symmetrise(out);
  return out;
}

PsfGrid FlipRows(const PsfGrid& grid) {
  PsfGrid flipped = grid;
  for (int r = 0; r < grid.rows; ++r) {
    std::copy_n(grid.weights.begin() + static_cast<std::ptrdiff_t>(grid.rows - 1 - r) * grid.columns,
                grid.columns,
                flipped.weights.begin() + static_cast<std::ptrdiff_t>(r) * grid.columns);
  }
  return flipped;
}

bool PointSymmetric(const PsfGrid& grid) {
  return std::equal(grid.weights.begin(), grid.weights.end(), grid.weights.rbegin());
}

}  // namespace velmo
