#pragma once
// The deblurring solvers on the fused transform path (core/fft/fused_transform.h): the rows
// each transform loads and stores, and the per-bin work on each column block of its
// spectrum. The picture's extension fills the whole transform area, so every row of it is
// loaded and every row comes back.

#include <algorithm>
#include <cstddef>

#include "core/deblur/gradient_pass.h"
#include "core/deblur/shrink_table.h"
#include "core/fft/fused_transform.h"
#include "core/filter/channel_filter.h"
#include "core/filter/sample_transfer.h"

namespace velmo {

// The rows of one transform: taken from an image of fftHeight rows of fftWidth floats without
// gaps (the extended data, or the solver's estimate) and put back into it or, for the
// transform that finishes the channel, into the channel. The image and the channel are
// borrowed.
class ImageRows final : public PictureRows {
 public:
  // Loads the image's rows as they are, or with a table, the shrunk divergence of the image
  // (gradient's ShrinkDivergenceRows; rowWorkspace holds ShrinkDivergenceRowFloats(fftWidth)
  // floats). image may be null for rows loaded in place.
  ImageRows(float* image, int fftWidth, int fftHeight, const ShrinkTable* table = nullptr,
            const GradientPass* gradient = nullptr, float* rowWorkspace = nullptr)
      : image_(image),
        fftWidth_(fftWidth),
        fftHeight_(fftHeight),
        table_(table),
        gradient_(gradient),
        rowWorkspace_(rowWorkspace) {}

  // From now on stores the width x height picture at the top left of the rows into
  // destination (transfer's StoreRounded with toLevels) and drops the other rows, instead of
  // putting them back into the image. transfer is borrowed.
  void StoreInto(const MutableChannelRef& destination, const SampleTransfer& transfer, int width,
                 int height, float toLevels);

  // From now on finds the rows already where Load is asked for them (written into the
  // transform's workspace before the transform, see FusedTransform::rowGroup): clears only
  // their padding and, when there is an image, copies them into it.
  void LoadInPlace() { inPlace_ = true; }

  void Load(int first, int count, float* rows, int stride) override;
  void Store(int first, int count, const float* rows, int stride) override;

 private:
  // Copies rows first .. first + count - 1, laid out as in Load, into the image.
  void PutBack(int first, int count, const float* rows, int stride);

  float* image_;
  int fftWidth_;
  int fftHeight_;
  const ShrinkTable* table_;
  const GradientPass* gradient_;
  float* rowWorkspace_;
  bool inPlace_ = false;
  bool toChannel_ = false;
  MutableChannelRef destination_{};
  const SampleTransfer* transfer_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  float toLevels_ = 1.0f;
};

// One column block of the spectrum: bins its first bin (two floats each, real part first) in
// its first row, binStride bins from one row's first bin to the next's; `column` the block's
// first column in the half spectrum, `at` the offset of its first bin in an arranged response
// (FusedTransform::ArrangeResponse; twice that in an arranged array of complex values), whose
// rows are `columns` apart; n the block's bins in the half spectrum in each of its `rows` rows.
struct ColumnBlock {
  float* bins;
  std::ptrdiff_t binStride;
  int column;
  std::ptrdiff_t at;
  int columns;
  int n;
  int rows;
};

// A column-block step that runs step(const ColumnBlock&) on each column block, for a half
// spectrum of spectrumWidth columns. The padding columns past it are left as they are.
template <class Step>
class Blocks final : public SpectrumBlocks {
 public:
  Blocks(int spectrumWidth, Step step) : spectrumWidth_(spectrumWidth), step_(step) {}

  void Apply(int first, int columns, int rows, float* bins, int binStride) override {
    const int n = std::max(0, std::min(columns, spectrumWidth_ - first));
    if (n == 0) return;
    step_(ColumnBlock{bins, binStride, first, static_cast<std::ptrdiff_t>(first) * rows, columns,
                      n, rows});
  }

 private:
  int spectrumWidth_;
  Step step_;
};

template <class Step>
Blocks<Step> EachBlock(int spectrumWidth, Step step) {
  return Blocks<Step>(spectrumWidth, step);
}

// One row of a column block: bins its first bin at half-spectrum row `row` and column
// `column`, `at` the offset of that bin in an arranged response, n the block's bins in the
// half spectrum.
struct BlockRow {
  float* bins;
  int row;
  int column;
  std::ptrdiff_t at;
  int n;
};

// A column-block step that runs step(const BlockRow&) on each row of each block.
template <class RowStep>
auto EachBlockRow(int spectrumWidth, RowStep step) {
  return EachBlock(spectrumWidth, [step](const ColumnBlock& block) {
    for (int r = 0; r < block.rows; ++r) {
      step(BlockRow{block.bins + 2 * static_cast<std::ptrdiff_t>(r) * block.binStride, r,
                    block.column, block.at + static_cast<std::ptrdiff_t>(r) * block.columns,
                    block.n});
    }
  });
}

}  // namespace velmo
