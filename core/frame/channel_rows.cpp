/*
 * Serves the fused transform blocks of rows by offsetting the plane pointers to row first.
 */
#include "core/frame/channel_rows.h"

#include <cstddef>

#include "core/frame/plane_transfer.h"

void ChannelRows::Load(int first, int count, float* rows, int stride) {
  // Passing count as both heights leaves LoadPlane no rows to clear below the block; each row's
  // tail up to stride is still zeroed.
  LoadPlane(source_ + static_cast<std::ptrdiff_t>(first) * sourcePitch_, step_, rows,
            sourcePitch_, width_, count, stride, count);
}

void ChannelRows::Store(int first, int count, const float* rows, int stride) {
  StorePlane(count, stride, rows, width_,
             destination_ + static_cast<std::ptrdiff_t>(first) * destinationPitch_,
             destinationPitch_, step_);
}
