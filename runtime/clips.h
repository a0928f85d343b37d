#pragma once
// Source clips of the runtime.

#include <avisynth.h>

#include <functional>
#include <vector>

namespace velmo {

// A clip holding its frames in memory; vi.num_frames must equal frames.size()
// and every frame must have vi's format and size, else Error is thrown.
// GetFrame clamps the frame number into the clip and may be called from
// several threads at once. Audio: none.
PClip MakeMemoryClip(const VideoInfo& vi, std::vector<PVideoFrame> frames);

// A clip whose frame n is produced by a function (called on the thread that
// asks for the frame, so it must be safe to call concurrently when threads
// share the clip). Frame numbers are clamped into 0 .. vi.num_frames - 1
// before the call; a clip of no frames, or a source giving no frame or one of
// another format or size, throws Error. Parity follows the field order and
// field flag of vi (see ParityOf). Audio: none.
using FrameSource = std::function<PVideoFrame(int n, IScriptEnvironment* env)>;
PClip MakeFunctionClip(const VideoInfo& vi, FrameSource source);

}  // namespace velmo
