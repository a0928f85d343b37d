#pragma once
// Frames of one format and size, handed out again once released instead of
// being allocated (and page-faulted) afresh for every frame: the frames of
// NewVideoFrame, whose pictures are written whole before anything reads them
// and so are not filled (but poisoned in the tests' pitch-slack mode).

#include <avisynth.h>

#include <memory>
#include <mutex>
#include <vector>

namespace velmo {

class Frame;

class FramePool {
 public:
  // Frames of vi's format and size, laid out as Frame::Create lays them out
  // for align and slack.
  FramePool(const VideoInfo& vi, int align, int slack);
  // Deletes the frames the pool holds; every frame taken from it must have
  // been released before.
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  // A released frame of the pool, or a new one, without properties, its
  // bytes as in a new frame of Frame::Create: padding kGuardByte, picture
  // kPoisonByte with a slack and undefined without one, for the caller to
  // write whole. Throws Error as Frame::Create does. Safe to call from
  // several threads at once, as is releasing the frames.
  PVideoFrame Take();
  // Take's frame, with a reference count of 0.
  Frame* TakeFrame();

 private:
  friend class Frame;
  // Keeps a frame whose last reference went, for a later Take.
  void Return(Frame* frame);

  const VideoInfo vi_;
  const int align_;
  const int slack_;
  std::mutex mutex_;
  std::vector<Frame*> free_;
};

// A frame from env's pool for vi's format and size (see FramePool::Take and
// Environment::NewFrameToOverwrite); env must be the runtime's Environment,
// as every environment of this process is.
PVideoFrame NewFrameToOverwrite(IScriptEnvironment& env, const VideoInfo& vi);
// The frame of Environment::BorrowFrame, from env as above.
PVideoFrame BorrowFrame(IScriptEnvironment& env, const VideoInfo& vi, const BYTE* picture,
                        std::shared_ptr<const void> lender);
// Whether frame's memory is borrowed: a copy is needed for it to outlive its lender's promise.
bool IsBorrowed(const PVideoFrame& frame);

}  // namespace velmo
