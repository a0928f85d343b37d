#pragma once
// One 8-bit channel of a source and a destination picture as the rows the fused transform
// (core/fft/fused_transform.h) loads and stores, through LoadPlane and StorePlane.

#include <cstdint>

#include "core/fft/fused_transform.h"

// Sample (r, c) of the source channel is the byte at source + r * sourcePitch + c * step, and
// the filtered sample goes to destination + r * destinationPitch + c * step; width samples per
// row. The pictures are borrowed.
class ChannelRows : public PictureRows {
 public:
  ChannelRows(const uint8_t* source, int sourcePitch, uint8_t* destination,
              int destinationPitch, int step, int width)
      : source_(source), destination_(destination), sourcePitch_(sourcePitch),
        destinationPitch_(destinationPitch), step_(step), width_(width) {}

  void Load(int first, int count, float* rows, int stride) override;
  void Store(int first, int count, const float* rows, int stride) override;

 private:
  const uint8_t* source_;
  uint8_t* destination_;
  int sourcePitch_;
  int destinationPitch_;
  int step_;
  int width_;
};
