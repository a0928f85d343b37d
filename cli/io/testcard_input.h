#pragma once
// The built-in test card as an input: "testcard[:WxH[:FRAMES]]".

#include "cli/io/input.h"

#include <memory>
#include <string>

namespace velmo {

// True when path names the test card: "testcard" or "testcard:...".
bool IsTestCardPath(const std::string& path);

// A clip of the test card of vi (the Info of an input OpenTestCardInput
// opened) whose frame n is drawn on the thread that asks for it, so that
// workers draw their frames side by side instead of waiting for one reader.
PClip MakeTestCardClip(const VideoInfo& vi);

// A YUV420 clip of the test card, 25 fps; 720x480 and 50 frames unless
// path gives them. Throws Error "PATH: REASON" for a malformed path, a size
// out of range or an odd width or height.
std::unique_ptr<Input> OpenTestCardInput(const std::string& path);

}  // namespace velmo
