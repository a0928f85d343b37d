#pragma once
// The base of the runtime's own clips: a fixed VideoInfo, no audio.

#include <avisynth.h>

#include "runtime/error.h"

#include <algorithm>
#include <string>

namespace velmo {

class RuntimeClip : public IClip {
 public:
  explicit RuntimeClip(const VideoInfo& vi) : vi_(vi) {}
  // The runtime's clips carry no audio: there are no samples to fill.
  void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
  int SetCacheHints(int, int) override { return 0; }
  const VideoInfo& GetVideoInfo() override { return vi_; }

 protected:
  // n clamped into the clip, as filters that look at neighbouring frames
  // expect; throws Error for a clip without frames.
  int ClampFrame(int n) const {
    if (vi_.num_frames <= 0) {
      throw Error("frame " + std::to_string(n) + " was asked of a clip without frames");
    }
    return std::clamp(n, 0, vi_.num_frames - 1);
  }

  const VideoInfo vi_;
};

}  // namespace velmo
