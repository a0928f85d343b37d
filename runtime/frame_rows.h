#pragma once
// Addressing a frame's rows in picture order, whatever the storage order.

#include <avisynth.h>

namespace velmo {

// Row `row` of a plane counted from the top of the picture: RGB frames are
// stored bottom-up, so for them this counts back from the last row in memory;
// every other format is stored top-down. plane is 0, PLANAR_U or PLANAR_V and
// row must lie within the plane's height; a plane the frame does not have
// gives nullptr.
const BYTE* ReadRow(const PVideoFrame& frame, int plane, int row);
BYTE* WriteRow(const PVideoFrame& frame, int plane, int row);

}  // namespace velmo
