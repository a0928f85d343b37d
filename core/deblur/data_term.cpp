#include "core/deblur/data_term.h"

#include <algorithm>
#include <cstdlib>

namespace velmo {

void ExtendToMean(float* buffer, std::ptrdiff_t pitch, int fftWidth, int fftHeight, int width,
                  int height, float mean, const ExtensionAxis& rows, const ExtensionAxis& columns) {
  // The picture's rows first, to their full length; the rows below them then copy a finished
  // row, faded once more by their own row weight.
  for (int r = 0; r < height; ++r) {
    float* const row = buffer + r * pitch;
    for (int c = width; c < fftWidth; ++c) {
      row[c] = mean + (row[columns.source[c]] - mean) * columns.fade[c];
    }
  }
  for (int r = height; r < fftHeight; ++r) {
    float* const row = buffer + r * pitch;
    const float* const from = buffer + rows.source[r] * pitch;
    const float fade = rows.fade[r];
    for (int c = 0; c < fftWidth; ++c) row[c] = mean + (from[c] - mean) * fade;
  }
}

namespace {

// Position i of a periodic axis of n positions, for i within one period of it.
int Wrap(int i, int n) { return i < 0 ? i + n : (i >= n ? i - n : i); }

}  // namespace

EdgeBlend::EdgeBlend(int width, int height, std::vector<PsfSample> samples)
    : width_(width), height_(height), samples_(std::move(samples)) {
  for (const PsfSample& s : samples_) {
    ex_ = std::max(ex_, std::abs(s.dx));
    ey_ = std::max(ey_, std::abs(s.dy));
  }
  rowRamp_ = EdgeRamp(height, 4 * ey_);
  columnRamp_ = EdgeRamp(width, 4 * ex_);
  // Bands cover all positions within the ramp's width of an edge; beyond half the side they
  // meet.
  bandRows_ = std::min(4 * ey_, (height + 1) / 2);
  bandColumns_ = std::min(4 * ex_, (width + 1) / 2);
  if (2 * bandColumns_ >= width_) {
    wholeRows_ = height_;
  } else {
    wholeRows_ = std::min(height_, 2 * bandRows_);
    // Then bandRows_ = 4 ey (or there are no such rows), so the blur of these rows reads
    // picture rows only.
    if (bandColumns_ > 0) sideRows_ = height_ - wholeRows_;
  }
  workspace_ = static_cast<size_t>(wholeRows_) * width_;
  if (sideRows_ > 0) {
    workspace_ += 2 * static_cast<size_t>(bandColumns_) * sideRows_ + SideScratchFloats();
  }
}

bool EdgeBlend::WholeRow(int r) const {
  return r < bandRows_ || r >= height_ - bandRows_ || 2 * bandColumns_ >= width_;
}

size_t EdgeBlend::SideScratchFloats() const {
  return static_cast<size_t>(bandColumns_ + 2 * ex_) * static_cast<size_t>(sideRows_ + 2 * ey_);
}

// B(r, c) = sum of k(d) * ext(r - dy, c - dx), indices periodic, each sum taken over the
// samples in their order. The PSF reaches less than the margin past the picture, so only
// positions before row or column 0 wrap.

void EdgeBlend::BlurWholeRows(const float* buffer, std::ptrdiff_t pitch, int fftWidth,
                              int fftHeight, float* blurred) const {
  for (int r = 0; r < height_; ++r) {
    if (!WholeRow(r)) continue;
    std::fill(blurred, blurred + width_, 0.0f);
    for (const PsfSample& s : samples_) {
      const float* const from = buffer + Wrap(r - s.dy, fftHeight) * pitch;
      const int split = std::clamp(s.dx, 0, width_);
      for (int c = 0; c < split; ++c) blurred[c] += s.weight * from[c - s.dx + fftWidth];
      for (int c = split; c < width_; ++c) blurred[c] += s.weight * from[c - s.dx];
    }
    blurred += width_;
  }
}

void EdgeBlend::BlurSide(const float* buffer, std::ptrdiff_t pitch, int fftWidth, int first,
                         float* scratch, float* blurred) const {
  // The band's sources, transposed: column j of scratch is buffer column first - ex + j over
  // the rows from bandRows_ - ey on, so that the sums run along long contiguous columns
  // instead of the band's short rows.
  const int columns = bandColumns_ + 2 * ex_;
  const int rows = sideRows_ + 2 * ey_;
  for (int k = 0; k < rows; ++k) {
    const float* const from = buffer + (bandRows_ - ey_ + k) * pitch;
    for (int j = 0; j < columns; ++j) {
      scratch[static_cast<ptrdiff_t>(j) * rows + k] = from[Wrap(first - ex_ + j, fftWidth)];
    }
  }
  std::fill(blurred, blurred + static_cast<ptrdiff_t>(bandColumns_) * sideRows_, 0.0f);
  for (const PsfSample& s : samples_) {
    for (int j = 0; j < bandColumns_; ++j) {
      const float* const from =
          scratch + static_cast<ptrdiff_t>(j + ex_ - s.dx) * rows + (ey_ - s.dy);
      float* const to = blurred + static_cast<ptrdiff_t>(j) * sideRows_;
      for (int k = 0; k < sideRows_; ++k) to[k] += s.weight * from[k];
    }
  }
}

double EdgeBlend::Apply(float* buffer, std::ptrdiff_t pitch, int fftWidth, int fftHeight,
                        float* workspace) const {
  // First the blur at every blended position, from the untouched buffer; then the blend.
  float* const whole = workspace;
  float* const left = whole + static_cast<ptrdiff_t>(wholeRows_) * width_;
  float* const right = left + static_cast<ptrdiff_t>(bandColumns_) * sideRows_;
  BlurWholeRows(buffer, pitch, fftWidth, fftHeight, whole);
  if (sideRows_ > 0) {
    float* const scratch = right + static_cast<ptrdiff_t>(bandColumns_) * sideRows_;
    BlurSide(buffer, pitch, fftWidth, 0, scratch, left);
    BlurSide(buffer, pitch, fftWidth, width_ - bandColumns_, scratch, right);
  }
  double change = 0.0;
  const float* wholeBlur = whole;
  for (int r = 0; r < height_; ++r) {
    float* const row = buffer + r * pitch;
    const float rowWeight = rowRamp_[r];
    auto blend = [&](int c, float blurred) {
      const float weight = rowWeight * columnRamp_[c];
      const float value = weight * row[c] + (1.0f - weight) * blurred;
      change += static_cast<double>(value) - row[c];
      row[c] = value;
    };
    if (WholeRow(r)) {
      for (int c = 0; c < width_; ++c) blend(c, *wholeBlur++);
    } else if (sideRows_ > 0) {
      const int k = r - bandRows_;
      for (int j = 0; j < bandColumns_; ++j) blend(j, left[j * sideRows_ + k]);
      const int firstRight = width_ - bandColumns_;
      for (int j = 0; j < bandColumns_; ++j) blend(firstRight + j, right[j * sideRows_ + k]);
    }
  }
  return change;
}

}  // namespace velmo
