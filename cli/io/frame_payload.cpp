#include "cli/io/frame_payload.h"

#include "runtime/error.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

namespace velmo {

int64_t ReadFramePayload(ByteReader& reader, const VideoInfo& vi, const PVideoFrame& frame) {
  const PixelFormat format = FormatOf(vi);
  int64_t total = 0;
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    const size_t rowSize = static_cast<size_t>(frame->GetRowSize(plane));
    const int rows = frame->GetHeight(plane);
    // Rows without padding, top-down: the whole plane in one read, which a
    // large plane takes straight from the input into the frame.
    if (static_cast<size_t>(frame->GetPitch(plane)) == rowSize && rows > 0 &&
        WriteRow(frame, plane, 0) == frame->GetWritePtr(plane)) {
      const size_t bytes = rowSize * static_cast<size_t>(rows);
      const size_t got = reader.Read(frame->GetWritePtr(plane), bytes);
      total += static_cast<int64_t>(got);
      if (got < bytes) return total;
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      const size_t got = reader.Read(WriteRow(frame, plane, r), rowSize);
      total += static_cast<int64_t>(got);
      if (got < rowSize) return total;
    }
  }
  return total;
}

void WriteFramePayload(ByteWriter& writer, const VideoInfo& vi, const PVideoFrame& frame) {
  const PixelFormat format = FormatOf(vi);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    const size_t rowSize = static_cast<size_t>(frame->GetRowSize(plane));
    const int rows = frame->GetHeight(plane);
    for (int r = 0; r < rows; ++r) writer.Append(ReadRow(frame, plane, r), rowSize);
  }
}

void CheckFrameSize(const PVideoFrame& frame, const VideoInfo& vi, const std::string& name, int n) {
  const PixelFormat format = FormatOf(vi);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    if (!frame || frame->GetRowSize(plane) != PlaneRowSize(format, plane, vi.width) ||
        frame->GetHeight(plane) != PlaneHeight(format, plane, vi.height)) {
      throw Error(name + ": frame " + std::to_string(n) + " does not have the clip's size");
    }
  }
}

}  // namespace velmo
