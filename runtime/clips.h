// Source clips of the runtime.
#ifndef VELMO_RUNTIME_CLIPS_H
#define VELMO_RUNTIME_CLIPS_H

#include <avisynth.h>

#include <functional>
#include <vector>

namespace velmo {

// A clip holding its frames in memory; vi.num_frames must equal frames.size().
PClip MakeMemoryClip(const VideoInfo& vi, std::vector<PVideoFrame> frames);

// A clip whose frame n is produced by a function (called on the thread that
// asks for the frame). Parity follows the field order and field flag of vi.
using FrameSource = std::function<PVideoFrame(int n, IScriptEnvironment* env)>;
PClip MakeFunctionClip(const VideoInfo& vi, FrameSource source);

}  // namespace velmo

#endif
