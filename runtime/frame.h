// The runtime's frames: one aligned allocation per frame holding its planes.
#ifndef VELMO_RUNTIME_FRAME_H
#define VELMO_RUNTIME_FRAME_H

#include <avisynth.h>

#include "runtime/frame_properties.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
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

  // A new frame with this one's layout, bytes and properties, with a reference count of 0.
  Frame* Clone() const;

  // Atomic reference counting; the release that drops the count to 0 deletes
  // the frame, or hands it back to its pool (see FramePool). Safe to call
  // from several threads at once.
  void AddRef();
  void Release();
  // Whether exactly one handle refers to the frame.
  bool Unshared() const { return references_.load(std::memory_order_acquire) == 1; }

  // The plane selected by a plane id (see PlaneIndex; PLANAR_ALIGNED is ignored), or nullptr
  // when the frame has no such plane.
  const Plane* Find(int plane) const;
  // First row in memory of a plane of this frame.
  BYTE* Data(const Plane& plane) const { return buffer_.data.get() + plane.offset; }
  // True for packed RGB frames, whose first row in memory is the picture's bottom row.
  bool BottomUp() const { return bottomUp_; }

  // The frame's properties; whoever holds the frame may change them.
  AVSMap& Properties() { return properties_; }
  const AVSMap& Properties() const { return properties_; }

 private:
  struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
  };
  // The frame's one allocation, as GetFrameBuffer shows it.
  struct Buffer : VideoFrameBuffer {
    std::unique_ptr<BYTE, FreeDeleter> data;
    int size = 0;
    int sequence = 0;  // counts the pictures the buffer held before (see FramePool)
  };
  friend class ::VideoFrame;
  friend class ::VideoFrameBuffer;

  friend class FramePool;
  Frame() = default;
  ~Frame() = default;
  static Frame* Allocate(int alignment, int size);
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
};

// Every VideoFrame in this process is made by the runtime, and so is every VideoFrameBuffer.
inline const Frame& AsFrame(const VideoFrame& frame) { return static_cast<const Frame&>(frame); }
inline Frame& AsFrame(VideoFrame& frame) { return static_cast<Frame&>(frame); }

}  // namespace velmo

#endif
