#pragma once
// New output frames that keep their source frame's properties on hosts that have them.

#include <avisynth.h>

namespace velmo::avs {

// Asks env once whether it has frame properties (interface 8 or later) and keeps the answer
// for NewFrameLike; the entry point calls it. Never calls a slot an older host lacks.
void DetectFrameProperties(IScriptEnvironment* env);

// A new frame of vi (NewVideoFrame's alignment rules, writable), carrying a copy of source's
// properties when the host has them; a plain NewVideoFrame otherwise. source must not be empty.
PVideoFrame NewFrameLike(IScriptEnvironment* env, const VideoInfo& vi, const PVideoFrame& source);

}  // namespace velmo::avs
