/*
 * Moves groups of rows between a gapless image and a workspace whose rows lie stride floats apart.
 * Load takes rows already in place, the image's shrunk divergence or a plain copy; Store writes to
 * the image until StoreInto switches it to the channel.
 */
#include "core/deblur/fused_steps.h"

#include <cstring>


namespace velmo {

void ImageRows::StoreInto(const MutableChannelRef& destination, const SampleTransfer& transfer,
                          int width, int height, float toLevels) {
  // Only transfer's address is kept, so it must outlive the last Store.
  toChannel_ = true;
  destination_ = destination;
  transfer_ = &transfer;
  width_ = width;
  height_ = height;
  toLevels_ = toLevels;
}

void ImageRows::PutBack(int first, int count, const float* rows, int stride) {
  for (int i = 0; i < count; ++i) {
    std::memcpy(image_ + static_cast<std::ptrdiff_t>(first + i) * fftWidth_,
                rows + static_cast<std::ptrdiff_t>(i) * stride,
                sizeof(float) * static_cast<std::size_t>(fftWidth_));
  }
}

void ImageRows::Load(int first, int count, float* rows, int stride) {
  if (inPlace_) {
    if (image_ != nullptr) PutBack(first, count, rows, stride);
  } else if (table_ != nullptr) {
    // Reads the neighbouring image rows too, wrapping at the ends, so the image must stay
    // unchanged until the last group is loaded.
    gradient_->ShrinkDivergenceRows(image_, fftWidth_, fftHeight_, first, count, *table_,
                                    rowWorkspace_, rows, stride);
  } else {
    for (int i = 0; i < count; ++i) {
      std::memcpy(rows + static_cast<std::ptrdiff_t>(i) * stride,
                  image_ + static_cast<std::ptrdiff_t>(first + i) * fftWidth_,
                  sizeof(float) * static_cast<std::size_t>(fftWidth_));
    }
  }
  // With fftWidth_ 100 and stride 104, floats 100 to 103 are cleared.
  for (int i = 0; i < count; ++i) {
    float* const row = rows + static_cast<std::ptrdiff_t>(i) * stride;
    std::fill(row + fftWidth_, row + stride, 0.0f);
  }
}

void ImageRows::Store(int first, int count, const float* rows, int stride) {
  if (!toChannel_) {
    PutBack(first, count, rows, stride);
    return;
  }
  // With height_ 100, first 96 and count 8 keep 4 rows; first 104 gives -4 and stores nothing.
  const int picture = std::min(count, height_ - first);
  if (picture <= 0) return;
  AssertSolvedRows(rows, stride, width_, picture, *transfer_);
  const MutableChannelRef part{destination_.data + first * destination_.pitch,
                               destination_.pitch, destination_.step};
  transfer_->StoreRounded(rows, stride, width_, picture, toLevels_, part);
}

}  // namespace velmo
