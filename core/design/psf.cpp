#include "core/design/psf.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace velmo {

namespace {

// Sample at offset (dy, dx) from the centre (cy, cx) of a buffer with the given row length.
float& At(float* buffer, int width, int cy, int cx, long long dy, long long dx) {
  return buffer[static_cast<std::ptrdiff_t>(cy + dy) * width + (cx + dx)];
}

// Draws the line; every step writes only samples of its own column (or row), so no sample is
// written twice. 64-bit products keep t and D exact for any extent that fits a buffer.
void DrawLine(float* buffer, int width, int cy, int cx, int x, int y) {
  const bool alongColumns = std::abs(y) <= x;
  const long long extent = alongColumns ? x : std::abs(y);
  // The slope of the minor offset per step, times extent; for the row-major case the sign
  // follows y so that a negative y mirrors the line top to bottom.
  const long long slope = alongColumns ? y : (y < 0 ? -x : x);
  const long long denominator = extent * (2 * extent + 1);
  for (long long s = -extent; s <= extent; ++s) {
    const long long t = s * slope;
    const long long minor = t / extent;
    const long long share = std::llabs(t) % extent;
    const float main = static_cast<float>(static_cast<double>(extent - share) / denominator);
    const long long neighbour = t > 0 ? minor + 1 : minor - 1;
    const float rest = static_cast<float>(static_cast<double>(share) / denominator);
    if (alongColumns) {
      At(buffer, width, cy, cx, minor, s) = main;
      if (share > 0) At(buffer, width, cy, cx, neighbour, s) = rest;
    } else {
      At(buffer, width, cy, cx, s, minor) = main;
      if (share > 0) At(buffer, width, cy, cx, s, neighbour) = rest;
    }
  }
}

void DrawDisk(float* buffer, int width, int cy, int cx, int radius, float spike) {
  const long long r = radius;
  long long count = 0;
  for (long long dy = -r; dy <= r; ++dy) {
    for (long long dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy <= r * r) ++count;
    }
  }
  const float weight = static_cast<float>(1.0 / static_cast<double>(count));
  for (long long dy = -r; dy <= r; ++dy) {
    for (long long dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy <= r * r) At(buffer, width, cy, cx, dy, dx) = weight;
    }
  }
  // The single-precision spike is compared with the double constant, so the float nearest
  // 0.001 (slightly above it) applies.
  if (spike > 0.001) {
    At(buffer, width, cy, cx, 0, 0) =
        static_cast<float>((1.0 + static_cast<double>(spike)) / static_cast<double>(count));
  }
}

}  // namespace

void BuildPsf(int x, float* buffer, bool line, int y, int width, int height, float spike) {
  std::fill_n(buffer, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
  DrawPsf(x, buffer, width, line, y, width, height, spike);
}

void DrawPsf(int x, float* buffer, int pitch, bool line, int y, int width, int height,
             float spike) {
  const int cy = height / 2;
  const int cx = width / 2;
  if (line) {
    DrawLine(buffer, pitch, cy, cx, x, y);
  } else {
    DrawDisk(buffer, pitch, cy, cx, x, spike);
  }
}

PsfRows RowsOfPsf(int x, bool line, int y, int height) {
  const int extent = line ? std::abs(y) : x;
  return {height / 2 - extent, height / 2 + extent + 1};
}

}  // namespace velmo
