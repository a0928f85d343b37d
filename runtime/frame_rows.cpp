/*
 * Turns a picture row into an address through the plane's offset and pitch.
 */
#include "runtime/frame_rows.h"

#include "runtime/frame.h"

#include <cstddef>

namespace velmo {

BYTE* WriteRow(const PVideoFrame& frame, int plane, int row) {
  const Frame& f = AsFrame(*frame.operator->());
  const Frame::Plane* p = f.Find(plane);
  if (!p) return nullptr;
  // In a bottom-up plane 480 rows high, picture row 0 is memory row 479.
  const int memoryRow = f.BottomUp() ? p->height - 1 - row : row;
  return f.Data(*p) + static_cast<std::ptrdiff_t>(memoryRow) * p->pitch;
}

const BYTE* ReadRow(const PVideoFrame& frame, int plane, int row) {
  return WriteRow(frame, plane, row);
}

}  // namespace velmo
