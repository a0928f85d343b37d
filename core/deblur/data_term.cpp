#include "core/deblur/data_term.h"

#include <algorithm>
#include <cstdlib>

namespace velmo {

void ExtendToMean(float* buffer, int fftWidth, int fftHeight, int width, int height, float mean,
                  const ExtensionAxis& rows, const ExtensionAxis& columns) {
  // The picture's rows first, to their full length; the rows below them then copy a finished
  // row, faded once more by their own row weight.
  for (int r = 0; r < height; ++r) {
    float* const row = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    for (int c = width; c < fftWidth; ++c) {
      row[c] = mean + (row[columns.source[c]] - mean) * columns.fade[c];
    }
  }
  for (int r = height; r < fftHeight; ++r) {
    float* const row = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    const float* const from = buffer + static_cast<ptrdiff_t>(rows.source[r]) * fftWidth;
    const float fade = rows.fade[r];
    for (int c = 0; c < fftWidth; ++c) row[c] = mean + (from[c] - mean) * fade;
  }
}

EdgeBlend::EdgeBlend(int width, int height, std::vector<PsfSample> samples)
    : width_(width), height_(height), samples_(std::move(samples)) {
  int ex = 0;
  int ey = 0;
  for (const PsfSample& s : samples_) {
    ex = std::max(ex, std::abs(s.dx));
    ey = std::max(ey, std::abs(s.dy));
  }
  rowRamp_ = EdgeRamp(height, 4 * ey);
  columnRamp_ = EdgeRamp(width, 4 * ex);
  // Bands cover all positions within the ramp's width of an edge; beyond half the side they
  // meet.
  bandRows_ = std::min(4 * ey, (height + 1) / 2);
  bandColumns_ = std::min(4 * ex, (width + 1) / 2);
  int ranges[4];
  for (int r = 0; r < height; ++r) {
    const int n = Ranges(r, ranges);
    for (int i = 0; i < n; i += 2) blended_ += static_cast<size_t>(ranges[i + 1] - ranges[i]);
  }
}

int EdgeBlend::Ranges(int r, int (&ranges)[4]) const {
  if (r < bandRows_ || r >= height_ - bandRows_ || 2 * bandColumns_ >= width_) {
    ranges[0] = 0;
    ranges[1] = width_;
    return 2;
  }
  if (bandColumns_ == 0) return 0;
  ranges[0] = 0;
  ranges[1] = bandColumns_;
  ranges[2] = width_ - bandColumns_;
  ranges[3] = width_;
  return 4;
}

double EdgeBlend::Apply(float* buffer, int fftWidth, int fftHeight, float* workspace) const {
  // First the blur at every blended position, from the untouched buffer; then the blend.
  float* blurred = workspace;
  int ranges[4];
  for (int r = 0; r < height_; ++r) {
    const int n = Ranges(r, ranges);
    for (int i = 0; i < n; i += 2) {
      const int first = ranges[i];
      const int end = ranges[i + 1];
      std::fill(blurred, blurred + (end - first), 0.0f);
      for (const PsfSample& s : samples_) {
        // B(r, c) = sum of k(d) * ext(r - dy, c - dx), indices periodic. Columns reach at most
        // the PSF's extent past the picture, which the margin leaves inside the buffer, so
        // only those left of column 0 wrap.
        const int sourceRow = ((r - s.dy) % fftHeight + fftHeight) % fftHeight;
        const float* const from = buffer + static_cast<ptrdiff_t>(sourceRow) * fftWidth;
        const int split = std::clamp(s.dx, first, end);
        for (int c = first; c < split; ++c) {
          blurred[c - first] += s.weight * from[c - s.dx + fftWidth];
        }
        for (int c = split; c < end; ++c) blurred[c - first] += s.weight * from[c - s.dx];
      }
      blurred += end - first;
    }
  }
  blurred = workspace;
  double change = 0.0;
  for (int r = 0; r < height_; ++r) {
    float* const row = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    const float rowWeight = rowRamp_[r];
    const int n = Ranges(r, ranges);
    for (int i = 0; i < n; i += 2) {
      for (int c = ranges[i]; c < ranges[i + 1]; ++c) {
        const float weight = rowWeight * columnRamp_[c];
        const float blend = weight * row[c] + (1.0f - weight) * *blurred++;
        change += static_cast<double>(blend) - row[c];
        row[c] = blend;
      }
    }
  }
  return change;
}

}  // namespace velmo
