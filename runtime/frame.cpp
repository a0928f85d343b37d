#include "runtime/frame.h"

#include "runtime/error.h"
#include "runtime/video_format.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace velmo {
namespace {

int64_t RoundUp(int64_t value, int64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

int Alignment(int align) {
  if (align <= kMinFrameAlignment) return kMinFrameAlignment;
  if (align > kMaxFrameAlignment || (align & (align - 1)) != 0) {
    throw Error("a frame alignment of " + std::to_string(align) + " is not a power of two up to " +
                std::to_string(kMaxFrameAlignment));
  }
  return align;
}

}  // namespace

Frame* Frame::Create(const VideoInfo& vi, int align, int slack) {
  const PixelFormat format = FormatOf(vi);
  CheckPictureSize(format, vi.width, vi.height);
  if (slack < 0) throw Error("a pitch slack of " + std::to_string(slack) + " is negative");
  const int alignment = Alignment(align);

  Plane planes[4];
  const int count = PlaneCount(format);
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const int id = PlaneId(i);
    Plane& plane = planes[i];
    plane.rowSize = PlaneRowSize(format, id, vi.width);
    plane.height = PlaneHeight(format, id, vi.height);
    const int64_t pitch = RoundUp(plane.rowSize, alignment) + RoundUp(slack, alignment);
    // Plugins compute offsets as pitch times row in int.
    if (pitch * plane.height > INT_MAX) {
      throw Error(std::string("a ") + FormatName(format) + " frame of " + std::to_string(vi.width) +
                  "x" + std::to_string(vi.height) + " is too large");
    }
    plane.pitch = static_cast<int>(pitch);
    plane.offset = static_cast<std::size_t>(total);
    total += pitch * plane.height;
  }

  // total is a multiple of the alignment, as aligned_alloc requires.
  std::unique_ptr<BYTE, FreeDeleter> data(
      static_cast<BYTE*>(std::aligned_alloc(alignment, static_cast<std::size_t>(total))));
  if (!data) throw std::bad_alloc();
  std::memset(data.get(), kGuardByte, static_cast<std::size_t>(total));
  for (int i = 0; i < count; ++i) {
    BYTE* row = data.get() + planes[i].offset;
    for (int r = 0; r < planes[i].height; ++r, row += planes[i].pitch) {
      std::memset(row, 0, static_cast<std::size_t>(planes[i].rowSize));
    }
  }

  Frame* frame = new Frame;
  frame->data_ = std::move(data);
  for (int i = 0; i < count; ++i) frame->planes_[i] = planes[i];
  frame->planeCount_ = count;
  frame->bottomUp_ = IsBottomUp(format);
  return frame;
}

void Frame::AddRef() { references_.fetch_add(1, std::memory_order_relaxed); }

void Frame::Release() {
  // acq_rel: the deleting thread must see every other thread's writes.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

const Frame::Plane* Frame::Find(int plane) const {
  const int index = PlaneIndex(plane);
  return index >= 0 && index < planeCount_ ? &planes_[index] : nullptr;
}

}  // namespace velmo
