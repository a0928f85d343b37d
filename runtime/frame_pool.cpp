/*
 * Keeps released frames of one layout on a mutex-guarded stack, so a take reuses the most recently
 * returned one and allocates only when none is left.
 */
#include "runtime/frame_pool.h"

#include "runtime/environment.h"
#include "runtime/frame.h"

namespace velmo {

FramePool::FramePool(const VideoInfo& vi, int align, int slack)
    : vi_(vi), align_(align), slack_(slack) {}

FramePool::~FramePool() {
  for (Frame* frame : free_) delete frame;
}

PVideoFrame FramePool::Take() { return PVideoFrame(TakeFrame()); }

Frame* FramePool::TakeFrame() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      Frame* frame = free_.back();
      free_.pop_back();
      // A new picture: none of the last one's properties or bytes.
      frame->properties_ = AVSMap();
      ++frame->buffer_.sequence;
      // Rewrites the padding, which the last user may have touched; without a slack the old
      // picture bytes stay, so the caller must overwrite all of them.
      frame->Fill();
      return frame;
    }
  }
  // Runs after the lock is released, so an allocation holds up no other thread; pool_ is set only
  // once Create has succeeded.
  Frame* frame = Frame::Create(vi_, align_, slack_);
  frame->pool_ = this;
  return frame;
}

void FramePool::Return(Frame* frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(frame);
}

PVideoFrame NewFrameToOverwrite(IScriptEnvironment& env, const VideoInfo& vi) {
  return static_cast<Environment&>(env).NewFrameToOverwrite(vi);
}

PVideoFrame BorrowFrame(IScriptEnvironment& env, const VideoInfo& vi, const BYTE* picture,
                        std::shared_ptr<const void> lender) {
  return static_cast<Environment&>(env).BorrowFrame(vi, picture, std::move(lender));
}

bool IsBorrowed(const PVideoFrame& frame) { return AsFrame(*frame.operator->()).Borrowed(); }

}  // namespace velmo
