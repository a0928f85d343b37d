// The checks both script functions make on their input clip.
#ifndef VELMO_HOST_CLIP_CHECKS_H
#define VELMO_HOST_CLIP_CHECKS_H

#include <avisynth.h>

// The texts a function reports when its clip is refused.
struct ClipCheckMessages {
  const char* formatName;  // fills "%s: This color format is not supported here"
  const char* size;        // width or height not a multiple of 4
  const char* fields;      // the clip is not field-based
};

// Returns when the clip is planar, RGB or YUY2, its width and height are
// multiples of 4 and it is field-based; otherwise fails the call through
// ThrowError with the first check's message, in that order.
void CheckInputClip(const VideoInfo& vi, const ClipCheckMessages& messages,
                    IScriptEnvironment* env);

#endif
