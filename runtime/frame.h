#pragma once
// The runtime's frames: one aligned allocation per frame holding its planes, or a read-only
// view of planes in memory the frame borrows (a mapped input file).

#include <avisynth.h>

#include "core/platform/aligned_memory.h"
#include "runtime/frame_properties.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace velmo {

// Written into the padding of every row of a new frame (the bytes from the
// row size up to the pitch), so tests can see that nothing wrote past a row.
constexpr BYTE kGuardByte = 0xA5;
// Written into the picture of every new frame that has a pitch slack (the
// mode tests run in), so that a picture byte nobody wrote reads as this
// rather than as whatever the memory held; as a sample it is far from any
// value a filter produces in the tests' pictures.
constexpr BYTE kPoisonByte = 0x5A;

// Rows of new frames never start at a coarser alignment than this.
constexpr int kMinFrameAlignment = 16;
constexpr int kMaxFrameAlignment = 4096;

class FramePool;

class Frame : public VideoFrame {
 public:
  struct Plane {
    std::size_t offset = 0;  // of the first row in memory, from the allocation's start
    int pitch = 0;
    int rowSize = 0;
    int height = 0;
  };

  // A new frame of vi's format and size with a reference count of 0 (the
  // first PVideoFrame made from it takes the count to 1). Every row starts at
  // a multiple of the alignment, align or kMinFrameAlignment if that is
  // larger. Each pitch is the row size rounded up to the alignment plus slack
  // rounded up to it. Padding bytes are kGuardByte. With a slack above 0 the
  // picture bytes are kPoisonByte; otherwise they are left as the allocation
  // gives them, since whoever takes a new frame writes its whole picture
  // (untouched pages of a large frame then take no memory until written). Throws Error
  // for an unknown format or a bad size, an alignment that is not a power of
  // two up to kMaxFrameAlignment, a negative slack, or a plane whose pitch
  // times height does not fit in an int.
  static Frame* Create(const VideoInfo& vi, int align, int slack);

  // A frame of vi's format and size over picture, memory the frame does not
  // own and never writes: its planes back to back in storage order, rows
  // without padding (pitch = row size), as raw video lays them out. lender
  // keeps that memory alive for as long as the frame lives. The frame is
  // never writable (GetWritePtr gives nullptr, MakeWritable copies it).
  // Returns nullptr when the frame would break what frames promise: rows at
  // a multiple of the alignment (picture aligned, every row size a multiple
  // of it), top-down storage (not packed RGB). Throws Error as Create does.
  // Clone takes its copy from copies, a pool of frames of vi laid out for
  // align without slack, when given.
  static Frame* Borrow(const VideoInfo& vi, int align, const BYTE* picture,
                       std::shared_ptr<const void> lender, FramePool* copies = nullptr);

  // A new frame with this one's layout, bytes and properties, with a reference count of 0; its
  // memory is its own even when this one's is borrowed.
  Frame* Clone() const;

  // Atomic reference counting; the release that drops the count to 0 deletes
  // the frame, or hands it back to its pool (see FramePool). Safe to call
  // from several threads at once.
  void AddRef();
  void Release();
  // Whether exactly one handle refers to the frame.
  bool Unshared() const { return references_.load(std::memory_order_acquire) == 1; }
  // Whether the frame's memory is borrowed (see Borrow).
  bool Borrowed() const { return buffer_.lender != nullptr; }
  // Whether a handle to the frame may write it: its only handle, over memory of its own.
  bool Writable() const { return Unshared() && !Borrowed(); }

  // The plane selected by a plane id (see PlaneIndex; PLANAR_ALIGNED is ignored), or nullptr
  // when the frame has no such plane.
  const Plane* Find(int plane) const;
  // First row in memory of a plane of this frame.
  BYTE* Data(const Plane& plane) const { return buffer_.data + plane.offset; }
  // True for packed RGB frames, whose first row in memory is the picture's bottom row.
  bool BottomUp() const { return bottomUp_; }

  // The frame's properties; whoever holds the frame may change them.
  AVSMap& Properties() { return properties_; }
  const AVSMap& Properties() const { return properties_; }

 private:
  // The frame's one allocation, or the memory it borrows, as GetFrameBuffer shows it.
  struct Buffer : VideoFrameBuffer {
    BYTE* data = nullptr;
    std::unique_ptr<BYTE, AlignedDeleter> owned;  // data, when the frame owns it
    std::shared_ptr<const void> lender;           // keeps borrowed data alive
    int size = 0;
    int sequence = 0;  // counts the pictures the buffer held before (see FramePool)
  };
  friend class ::VideoFrame;
  friend class ::VideoFrameBuffer;

  friend class FramePool;
  Frame() = default;
  ~Frame() = default;
  static Frame* Allocate(int alignment, int size);
  // The planes of vi's format and size for an alignment and slack, as Create lays them out;
  // returns the total size.
  static int Layout(const VideoInfo& vi, int alignment, int slack, Plane (&planes)[4]);
  // Writes kGuardByte into the padding of every row, and kPoisonByte into the
  // picture when poisonPicture_ is set.
  void Fill();

  std::atomic<int> references_{0};
  Buffer buffer_;
  int alignment_ = 0;
  AVSMap properties_;
  Plane planes_[4];
  int planeCount_ = 0;
  bool bottomUp_ = false;
  bool poisonPicture_ = false;  // set for frames made with a pitch slack
  FramePool* pool_ = nullptr;  // takes the frame back on its last release
  FramePool* copies_ = nullptr;  // gives a borrowed frame's clones (see Borrow)
};

// Every VideoFrame in this process is made by the runtime, and so is every VideoFrameBuffer.
inline const Frame& AsFrame(const VideoFrame& frame) { return static_cast<const Frame&>(frame); }
inline Frame& AsFrame(VideoFrame& frame) { return static_cast<Frame&>(frame); }

}  // namespace velmo
