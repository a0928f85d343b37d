// The runtime's frames: one aligned allocation per frame holding its planes.
#ifndef VELMO_RUNTIME_FRAME_H
#define VELMO_RUNTIME_FRAME_H

#include <avisynth.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace velmo {

// Written into the padding of every row of a new frame (the bytes from the
// row size up to the pitch), so tests can see that nothing wrote past a row.
constexpr BYTE kGuardByte = 0xA5;

// Rows of new frames never start at a coarser alignment than this.
constexpr int kMinFrameAlignment = 16;
constexpr int kMaxFrameAlignment = 4096;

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
  // rounded up to it. Picture bytes are 0, padding bytes kGuardByte. Throws
  // Error for an unknown format or a bad size, an alignment that is not a
  // power of two up to kMaxFrameAlignment, a negative slack, or a plane whose
  // pitch times height does not fit in an int.
  static Frame* Create(const VideoInfo& vi, int align, int slack);

  // Atomic reference counting; the release that drops the count to 0 deletes
  // the frame. Safe to call from several threads at once.
  void AddRef();
  void Release();

  // The plane selected by a plane id (see PlaneIndex), or nullptr when the
  // frame has no such plane.
  const Plane* Find(int plane) const;
  // First row in memory of a plane of this frame.
  BYTE* Data(const Plane& plane) const { return data_.get() + plane.offset; }
  // True for packed RGB frames, whose first row in memory is the picture's bottom row.
  bool BottomUp() const { return bottomUp_; }

 private:
  struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
  };

  Frame() = default;
  ~Frame() = default;

  std::atomic<int> references_{0};
  std::unique_ptr<BYTE, FreeDeleter> data_;
  Plane planes_[4];
  int planeCount_ = 0;
  bool bottomUp_ = false;
};

// Every VideoFrame in this process is made by the runtime.
inline const Frame& AsFrame(const VideoFrame& frame) { return static_cast<const Frame&>(frame); }
inline Frame& AsFrame(VideoFrame& frame) { return static_cast<Frame&>(frame); }

}  // namespace velmo

#endif
