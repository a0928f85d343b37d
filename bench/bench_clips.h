#pragma once
// The pictures the benchmarks run on and the filters they run: test-card clips held in memory,
// ZvRestore with its default arguments through the built module, and the transform size and
// response those defaults give.

#include <avisynth.h>

#include <vector>

#include "runtime/environment.h"
#include "runtime/video_format.h"

namespace velmo::bench {

// A picture size, with what it stands for ("720x480 clip", "1920x1080 frame").
struct ClipSize {
  const char* name;
  int width;
  int height;
};

// 720x240 and 720x480 clips, a 1920x540 field and a 1920x1080 frame.
const std::vector<ClipSize>& ClipSizes();

// A colour format, with the number of channels the filter transforms per frame.
struct ClipFormat {
  const char* name;
  PixelFormat format;
  int channels;
};

// YV12 (one channel, the luma) and RGB24 (three).
const std::vector<ClipFormat>& ClipFormats();

// Loads the built module into env. Throws Error when it cannot be loaded.
void LoadModule(Environment& env);

// A field-based clip of `frames` test-card frames, held in memory.
PClip MakeCardClip(Environment& env, PixelFormat format, int width, int height, int frames);

// ZvRestore with its default arguments over clip, through the loaded module.
PClip RestoreChain(Environment& env, const PClip& clip);

// What ZvRestore's defaults design for a clip: the transform size and the response, one float
// per bin of the half spectrum.
struct RestoreDesign {
  int fftWidth;
  int fftHeight;
  std::vector<float> response;
};

// Designs ZvRestore's filter with its default arguments for clip in this process (not through
// the module) and copies out its design. Throws Error as the filter's construction does.
RestoreDesign DesignDefaultRestore(Environment& env, const PClip& clip);

}  // namespace velmo::bench
