#include "runtime/frame.h"

#include "runtime/error.h"
#include "runtime/frame_pool.h"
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

Frame* Frame::Allocate(int alignment, int size) {
  // size is a multiple of the alignment, as AllocateAligned requires.
  std::unique_ptr<BYTE, AlignedDeleter> data(
      static_cast<BYTE*>(AllocateAligned(alignment, static_cast<std::size_t>(size))));
  if (!data) throw std::bad_alloc();
  Frame* frame = new Frame;
  frame->buffer_.data = data.get();
  frame->buffer_.owned = std::move(data);
  frame->buffer_.size = size;
  frame->alignment_ = alignment;
  return frame;
}

int Frame::Layout(const VideoInfo& vi, int alignment, int slack, Plane (&planes)[4]) {
  const PixelFormat format = FormatOf(vi);
  CheckPictureSize(format, vi.width, vi.height);
  if (slack < 0) throw Error("a pitch slack of " + std::to_string(slack) + " is negative");
  const int count = PlaneCount(format);
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const int id = PlaneId(i);
    Plane& plane = planes[i];
    plane.rowSize = PlaneRowSize(format, id, vi.width);
    plane.height = PlaneHeight(format, id, vi.height);
    const int64_t pitch = RoundUp(plane.rowSize, alignment) + RoundUp(slack, alignment);
    // Plugins compute offsets as pitch times row in int, and the whole buffer's size is an int.
    if (pitch * plane.height > INT_MAX || total + pitch * plane.height > INT_MAX) {
      throw Error(std::string("a ") + FormatName(format) + " frame of " + std::to_string(vi.width) +
                  "x" + std::to_string(vi.height) + " is too large");
    }
    plane.pitch = static_cast<int>(pitch);
    plane.offset = static_cast<std::size_t>(total);
    total += pitch * plane.height;
  }
  return static_cast<int>(total);
}

Frame* Frame::Create(const VideoInfo& vi, int align, int slack) {
  const int alignment = Alignment(align);
  Plane planes[4];
  const int total = Layout(vi, alignment, slack, planes);
  Frame* frame = Allocate(alignment, total);
  const PixelFormat format = FormatOf(vi);
  frame->planeCount_ = PlaneCount(format);
  for (int i = 0; i < frame->planeCount_; ++i) frame->planes_[i] = planes[i];
  frame->bottomUp_ = IsBottomUp(format);
  frame->poisonPicture_ = slack > 0;
  frame->Fill();
  return frame;
}

Frame* Frame::Borrow(const VideoInfo& vi, int align, const BYTE* picture,
                     std::shared_ptr<const void> lender, FramePool* copies) {
  const int alignment = Alignment(align);
  Plane planes[4];
  const int total = Layout(vi, alignment, 0, planes);
  const PixelFormat format = FormatOf(vi);
  const int count = PlaneCount(format);
  if (IsBottomUp(format) || reinterpret_cast<uintptr_t>(picture) % alignment != 0) return nullptr;
  // Rows whose size is a multiple of the alignment have no padding, so the planes lie back to
  // back as in the picture.
  for (int i = 0; i < count; ++i) {
    if (planes[i].pitch != planes[i].rowSize) return nullptr;
  }
  Frame* frame = new Frame;
  // Never written through: every write pointer of a borrowed frame is nullptr.
  frame->buffer_.data = const_cast<BYTE*>(picture);
  frame->buffer_.lender = std::move(lender);
  frame->buffer_.size = total;
  frame->alignment_ = alignment;
  frame->copies_ = copies;
  frame->planeCount_ = count;
  for (int i = 0; i < count; ++i) frame->planes_[i] = planes[i];
  return frame;
}

void Frame::Fill() {
  for (int i = 0; i < planeCount_; ++i) {
    const Plane& plane = planes_[i];
    const std::size_t padding = static_cast<std::size_t>(plane.pitch - plane.rowSize);
    BYTE* row = Data(plane);
    for (int r = 0; r < plane.height; ++r, row += plane.pitch) {
      if (poisonPicture_) std::memset(row, kPoisonByte, static_cast<std::size_t>(plane.rowSize));
      if (padding > 0) std::memset(row + plane.rowSize, kGuardByte, padding);
    }
  }
}

Frame* Frame::Clone() const {
  // A pooled frame of the same layout, faulted in long ago, rather than fresh memory.
  Frame* frame = copies_ ? copies_->TakeFrame() : Allocate(alignment_, buffer_.size);
  std::memcpy(frame->buffer_.data, buffer_.data, static_cast<std::size_t>(buffer_.size));
  frame->properties_ = properties_;
  for (int i = 0; i < planeCount_; ++i) frame->planes_[i] = planes_[i];
  frame->planeCount_ = planeCount_;
  frame->bottomUp_ = bottomUp_;
  return frame;
}

void Frame::AddRef() { references_.fetch_add(1, std::memory_order_relaxed); }

void Frame::Release() {
  // acq_rel: the deleting thread must see every other thread's writes.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (pool_) {
    pool_->Return(this);
  } else {
    delete this;
  }
}

const Frame::Plane* Frame::Find(int plane) const {
  const int index = PlaneIndex(plane);
  return index >= 0 && index < planeCount_ ? &planes_[index] : nullptr;
}

}  // namespace velmo

// The host's side of VideoFrame and VideoFrameBuffer, for the runtime's frames.

using velmo::AsFrame;
using velmo::Frame;

int VideoFrame::HostGetPitch(int plane) const {
  const Frame::Plane* p = AsFrame(*this).Find(plane);
  return p ? p->pitch : 0;
}

int VideoFrame::HostGetRowSize(int plane) const {
  const Frame::Plane* p = AsFrame(*this).Find(plane);
  if (!p) return 0;
  // Rounded up to the frame's alignment, which the pitch always holds.
  if (plane & PLANAR_ALIGNED) {
    const int alignment = AsFrame(*this).alignment_;
    return (p->rowSize + alignment - 1) / alignment * alignment;
  }
  return p->rowSize;
}

int VideoFrame::HostGetHeight(int plane) const {
  const Frame::Plane* p = AsFrame(*this).Find(plane);
  return p ? p->height : 0;
}

VideoFrameBuffer* VideoFrame::HostGetFrameBuffer() const {
  return const_cast<Frame::Buffer*>(&AsFrame(*this).buffer_);
}

int VideoFrame::HostGetOffset(int plane) const {
  const Frame::Plane* p = AsFrame(*this).Find(plane);
  return p ? static_cast<int>(p->offset) : 0;
}

const BYTE* VideoFrame::HostGetReadPtr(int plane) const {
  const Frame::Plane* p = AsFrame(*this).Find(plane);
  return p ? AsFrame(*this).Data(*p) : nullptr;
}

bool VideoFrame::HostIsWritable() const { return AsFrame(*this).Writable(); }

BYTE* VideoFrame::HostGetWritePtr(int plane) const {
  const Frame& frame = AsFrame(*this);
  const Frame::Plane* p = frame.Find(plane);
  if (!p || frame.Borrowed()) return nullptr;
  // As the host does: the first plane of a shared frame is not for writing.
  if (p == frame.Find(0) && !frame.Unshared()) return nullptr;
  return frame.Data(*p);
}

void VideoFrame::HostDestructorBody() {
  throw velmo::Error("VideoFrame's destructor body belongs to the host; a module never calls it");
}

// Every buffer is the Buffer of a runtime frame.
const BYTE* VideoFrameBuffer::HostGetReadPtr() const {
  return static_cast<const Frame::Buffer*>(this)->data;
}
// Borrowed memory is not for writing.
BYTE* VideoFrameBuffer::HostGetWritePtr() {
  Frame::Buffer* buffer = static_cast<Frame::Buffer*>(this);
  return buffer->lender ? nullptr : buffer->data;
}
int VideoFrameBuffer::HostGetDataSize() const { return static_cast<const Frame::Buffer*>(this)->size; }
// A buffer shows another picture only when a frame pool hands its frame out again.
int VideoFrameBuffer::HostGetSequenceNumber() const {
  return static_cast<const Frame::Buffer*>(this)->sequence;
}
// Each buffer belongs to exactly one frame.
int VideoFrameBuffer::HostGetRefcount() const { return 1; }
