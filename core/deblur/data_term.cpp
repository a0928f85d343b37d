#include "core/deblur/data_term.h"

#include <algorithm>
#include <cstdlib>

#include "core/avx2_support.h"

namespace velmo {

namespace {

// The gap positions of an axis of size positions with the picture at 0..n-1 that lie within
// reach of the picture, periodically: [n, ends[0]) after it and [ends[1], size) before it.
void NearGap(int size, int n, int reach, int (&ends)[2]) {
  const int span = std::min(reach, size - n);
  ends[0] = n + span;
  ends[1] = std::max(ends[0], size - span);
}

}  // namespace

void ExtendToMean(float* buffer, std::ptrdiff_t pitch, int fftWidth, int fftHeight, int width,
                  int height, float mean, const ExtensionAxis& rows, const ExtensionAxis& columns,
                  int reach) {
  int across[2];
  int down[2];
  NearGap(fftWidth, width, reach, across);
  NearGap(fftHeight, height, reach, down);
  // The picture's rows first; the rows below them then copy a finished row, faded once more by
  // their own row weight.
  auto extendRow = [&](float* row) {
    for (int c = width; c < across[0]; ++c) {
      row[c] = mean + (row[columns.source[c]] - mean) * columns.fade[c];
    }
    for (int c = across[1]; c < fftWidth; ++c) {
      row[c] = mean + (row[columns.source[c]] - mean) * columns.fade[c];
    }
  };
  for (int r = 0; r < height; ++r) extendRow(buffer + r * pitch);
  auto copyRow = [&](int r) {
    float* const row = buffer + r * pitch;
    const float* const from = buffer + rows.source[r] * pitch;
    const float fade = rows.fade[r];
    for (int c = 0; c < across[0]; ++c) row[c] = mean + (from[c] - mean) * fade;
    for (int c = across[1]; c < fftWidth; ++c) row[c] = mean + (from[c] - mean) * fade;
  };
  for (int r = height; r < down[0]; ++r) copyRow(r);
  for (int r = down[1]; r < fftHeight; ++r) copyRow(r);
}

namespace {

// Position i of a periodic axis of n positions, for i within one period of it.
int Wrap(int i, int n) { return i < 0 ? i + n : (i >= n ? i - n : i); }

void AddScaledPortable(float* to, const float* from, float weight, int n) {
  for (int i = 0; i < n; ++i) to[i] += weight * from[i];
}

#if VELMO_AVX2
VELMO_TARGET_AVX2 void AddScaledAvx2(float* to, const float* from, float weight, int n) {
  const __m256 w = _mm256_set1_ps(weight);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    _mm256_storeu_ps(to + i, _mm256_add_ps(_mm256_loadu_ps(to + i),
                                           _mm256_mul_ps(w, _mm256_loadu_ps(from + i))));
  }
  AddScaledPortable(to + i, from + i, weight, n - i);
}
#endif

// AddScaledPortable, or the same operations eight at a time from the Avx2 level on.
using AddScaledForm = void (*)(float*, const float*, float, int);

AddScaledForm AddScaledFor(CpuLevel level) {
#if VELMO_AVX2
  if (level >= CpuLevel::Avx2) return AddScaledAvx2;
#endif
  (void)level;
  return AddScaledPortable;
}

}  // namespace

EdgeBlend::EdgeBlend(int width, int height, std::vector<PsfSample> samples, CpuLevel level)
    : width_(width),
      height_(height),
      addScaled_(AddScaledFor(level)),
      samples_(std::move(samples)) {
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
      if (split > 0) addScaled_(blurred, from - s.dx + fftWidth, s.weight, split);
      addScaled_(blurred + split, from + split - s.dx, s.weight, width_ - split);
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
      addScaled_(blurred + static_cast<ptrdiff_t>(j) * sideRows_, from, s.weight, sideRows_);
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
