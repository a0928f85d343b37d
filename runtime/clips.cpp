/*
 * Provides two kinds of source clip: one serving frames from a stored list, the other asking a
 * callback for each frame. Both clamp the requested number first and share CheckFrame, but at
 * different times. Stored frames are checked once when the clip is made, while callback frames are
 * checked on each request because they do not exist earlier.
 */
#include "runtime/clips.h"

#include "runtime/error.h"
#include "runtime/runtime_clip.h"
#include "runtime/video_format.h"

#include <string>
#include <utility>

namespace velmo {
namespace {

// Throws unless frame n of a source clip exists and has vi's format and size.
void CheckFrame(const PVideoFrame& frame, PixelFormat format, const VideoInfo& vi, int n) {
  // An empty handle makes matches false at once, so the loop never dereferences it. The loop also
  // stops at the first plane that differs.
  bool matches = static_cast<bool>(frame);
  for (int i = 0; matches && i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    matches = frame->GetRowSize(plane) == PlaneRowSize(format, plane, vi.width) &&
              frame->GetHeight(plane) == PlaneHeight(format, plane, vi.height);
  }
  if (matches) return;
  const std::string which = "frame " + std::to_string(n) + " of a source clip";
  if (!frame) throw Error(which + " is missing");
  throw Error(which + " is not a " + FormatName(format) + " frame of " + std::to_string(vi.width) +
              "x" + std::to_string(vi.height));
}

class MemoryClip : public RuntimeClip {
 public:
  MemoryClip(const VideoInfo& vi, std::vector<PVideoFrame> frames)
      : RuntimeClip(vi), frames_(std::move(frames)) {}
  PVideoFrame GetFrame(int n, IScriptEnvironment*) override {
    return frames_[static_cast<std::size_t>(ClampFrame(n))];
  }
  bool GetParity(int n) override { return ParityOf(vi_, n); }

 private:
  const std::vector<PVideoFrame> frames_;
};

class FunctionClip : public RuntimeClip {
 public:
  FunctionClip(const VideoInfo& vi, FrameSource source)
      : RuntimeClip(vi), format_(FormatOf(vi)), source_(std::move(source)) {}
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override {
    const int clamped = ClampFrame(n);
    PVideoFrame frame = source_(clamped, env);
    // Checked before it is handed on, so a consumer can rely on the clip's VideoInfo when it walks
    // the rows.
    CheckFrame(frame, format_, vi_, clamped);
    return frame;
  }
  bool GetParity(int n) override { return ParityOf(vi_, n); }

 private:
  const PixelFormat format_;
  const FrameSource source_;
};

}  // namespace

PClip MakeMemoryClip(const VideoInfo& vi, std::vector<PVideoFrame> frames) {
  // The sign is tested before the cast, since -1 as a size_t would become a huge count.
  if (vi.num_frames < 0 || static_cast<std::size_t>(vi.num_frames) != frames.size()) {
    throw Error("a memory clip of " + std::to_string(vi.num_frames) + " frames was given " +
                std::to_string(frames.size()));
  }
  const PixelFormat format = FormatOf(vi);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    CheckFrame(frames[i], format, vi, static_cast<int>(i));
  }
  return PClip(new MemoryClip(vi, std::move(frames)));
}

PClip MakeFunctionClip(const VideoInfo& vi, FrameSource source) {
  // An empty std::function is refused here rather than throwing std::bad_function_call at the
  // first frame request.
  if (!source) throw Error("a function clip needs a frame source");
  return PClip(new FunctionClip(vi, std::move(source)));
}

}  // namespace velmo
