#pragma once
// Clips and calls for tests that run the module through the runtime.

#include <avisynth.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/environment.h"
#include "runtime/video_format.h"

namespace velmo::test {

// The built module's path, as the build gives it.
const char* ModulePath();

// A runtime environment with the built module loaded.
struct ModuleEnvironment {
  ModuleEnvironment();
  Environment env;
  std::string description;
};

// Byte of plane `plane`, row r (memory order), byte column c of frame n.
using Pattern = std::function<BYTE(int n, int plane, int r, int c)>;

// A memory clip of that format and size whose bytes follow pattern (every byte of each
// row, all planes), marked field-based when fieldBased is true.
PClip MakeClip(Environment& env, PixelFormat format, int width, int height, int frames,
               const Pattern& pattern, bool fieldBased = true);

// A clip that gives nothing but its description (no frames, no audio), for tests that look only
// at what is made of a clip's VideoInfo, which may describe any format.
class DescribedClip : public IClip {
 public:
  explicit DescribedClip(const VideoInfo& vi) : vi_(vi) {}
  PVideoFrame GetFrame(int, IScriptEnvironment*) override { return PVideoFrame(); }
  bool GetParity(int) override { return false; }
  void GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
  int SetCacheHints(int, int) override { return 0; }
  const VideoInfo& GetVideoInfo() override { return vi_; }

 private:
  VideoInfo vi_;
};

// A pattern of pseudo-random bytes that differ by frame, plane and position.
BYTE NoiseByte(int n, int plane, int r, int c);

// Calls name with the clip first and the given arguments; returns the result as a clip.
PClip Call(Environment& env, const std::string& name, const PClip& clip,
           const std::vector<Argument>& args = {});

// The message of the Error the call raises, or "" when it succeeds.
std::string CallError(Environment& env, const std::string& name, const PClip& clip,
                      const std::vector<Argument>& args = {});

// The bytes of every plane's rows (row size only, no pitch slack) of frame n, in memory order.
std::vector<BYTE> FrameBytes(const PClip& clip, int n, IScriptEnvironment* env);
// The bytes of one plane of frame n, in memory order, row size only.
std::vector<BYTE> PlaneBytes(const PClip& clip, int n, int plane, IScriptEnvironment* env);

}  // namespace velmo::test
