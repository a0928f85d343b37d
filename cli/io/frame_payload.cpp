#include "cli/io/frame_payload.h"

#include "cli/io/picture_size.h"
#include "runtime/error.h"
#include "runtime/frame_pool.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <utility>

namespace velmo {

namespace {

// Exchanges the first and third sample of every pixel of a packed RGB row in place: B, G, R
// becomes R, G, B and back.
void SwapRedAndBlue(BYTE* row, size_t rowSize, PixelFormat format) {
  const size_t pixel = static_cast<size_t>(BytesPerPixel(format));
  const size_t sample = static_cast<size_t>(SampleBytes(format));
  for (size_t at = 0; at + pixel <= rowSize; at += pixel) {
    for (size_t b = 0; b < sample; ++b) std::swap(row[at + b], row[at + 2 * sample + b]);
  }
}

bool Swaps(PixelFormat format, RgbOrder order) {
  return order == RgbOrder::Red && IsPacked(format) && IsRgbFamily(format);
}

}  // namespace

int64_t ReadFramePayload(ByteReader& reader, IScriptEnvironment& env, const VideoInfo& vi,
                         PVideoFrame& frame, RgbOrder order) {
  const PixelFormat format = FormatOf(vi);
  const bool swap = Swaps(format, order);
  const int64_t bytes = PictureBytes(format, vi.width, vi.height);
  std::shared_ptr<const void> lender;
  if (const uint8_t* mapped = swap ? nullptr : reader.PeekMapped(bytes, &lender)) {
    frame = BorrowFrame(env, vi, mapped, std::move(lender));
    if (frame) {
      reader.Skip(bytes);
      return bytes;
    }
  }
  frame = NewFrameToOverwrite(env, vi);
  int64_t total = 0;
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    const size_t rowSize = static_cast<size_t>(frame->GetRowSize(plane));
    const int rows = frame->GetHeight(plane);
    // Rows without padding, top-down: the whole plane in one read, which a
    // large plane takes straight from the input into the frame.
    if (!swap && static_cast<size_t>(frame->GetPitch(plane)) == rowSize && rows > 0 &&
        WriteRow(frame, plane, 0) == frame->GetWritePtr(plane)) {
      const size_t bytes = rowSize * static_cast<size_t>(rows);
      const size_t got = reader.Read(frame->GetWritePtr(plane), bytes);
      total += static_cast<int64_t>(got);
      if (got < bytes) return total;
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      BYTE* row = WriteRow(frame, plane, r);
      const size_t got = reader.Read(row, rowSize);
      total += static_cast<int64_t>(got);
      if (got < rowSize) return total;
      if (swap) SwapRedAndBlue(row, rowSize, format);
    }
  }
  return total;
}

void WriteFramePayload(ByteWriter& writer, const VideoInfo& vi, const PVideoFrame& frame,
                       RgbOrder order) {
  const PixelFormat format = FormatOf(vi);
  if (Swaps(format, order)) {
    // Rows changed on the way go through the writer's buffer.
    std::vector<BYTE> swapped;
    for (int i = 0; i < PlaneCount(format); ++i) {
      const int plane = PlaneId(i);
      const size_t rowSize = static_cast<size_t>(frame->GetRowSize(plane));
      for (int r = 0; r < frame->GetHeight(plane); ++r) {
        const BYTE* row = ReadRow(frame, plane, r);
        swapped.assign(row, row + rowSize);
        SwapRedAndBlue(swapped.data(), rowSize, format);
        writer.Append(swapped.data(), rowSize);
      }
    }
    return;
  }
  // Everything else is written straight from the frame: a plane without
  // padding, top-down, as one piece, other planes row by row.
  std::vector<ByteWriter::Piece> pieces;
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    const size_t rowSize = static_cast<size_t>(frame->GetRowSize(plane));
    const int rows = frame->GetHeight(plane);
    if (static_cast<size_t>(frame->GetPitch(plane)) == rowSize && rows > 0 &&
        ReadRow(frame, plane, 0) == frame->GetReadPtr(plane)) {
      pieces.push_back({frame->GetReadPtr(plane), rowSize * static_cast<size_t>(rows)});
      continue;
    }
    for (int r = 0; r < rows; ++r) pieces.push_back({ReadRow(frame, plane, r), rowSize});
  }
  writer.Put(pieces);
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
