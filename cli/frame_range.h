#pragma once
// The frames of a script's result that a run writes (-s and -e).

#include "cli/options.h"

namespace velmo {

// The frames -s and -e choose.
struct FrameRange {
  int first = 0;
  int last = -1;  // inclusive; below first when there is nothing to write
};

// The frames options choose from a clip of that many frames. Throws Error
// when the clip's length is known and a chosen frame lies beyond it; for a
// clip of unknown length, last is -e's frame (or frames - 1 without -e).
FrameRange ChooseRange(const Options& options, int frames, bool lengthKnown);

// "after frame 7 (3 frames written)", or "before the first frame was
// written": how far a run that stopped got, for its last message.
std::string WrittenFrames(const FrameRange& range, int written);

}  // namespace velmo
