/*
 * Turns the start and end options into an inclusive frame range, checked against the clip when its
 * length is known, and words how far a run got.
 */
#include "cli/frame_range.h"

#include "runtime/error.h"

#include <string>

namespace velmo {

FrameRange ChooseRange(const Options& options, int frames, bool lengthKnown) {
  FrameRange range{options.start, options.end >= 0 ? options.end : frames - 1};
  if (!lengthKnown) return range;
  auto beyond = [&](const char* which, int n) {
    return Error("velmo: the " + std::string(which) + " frame " + std::to_string(n) +
                 (frames == 0 ? std::string(" is beyond the script's result, which has no frames")
                              : " is beyond the last frame of the script's result, " +
                                    std::to_string(frames - 1)));
  };
  // A start of 0 passes even for an empty clip, which without an end option gives the empty range
  // 0 to -1 instead of an error.
  if (options.start > 0 && options.start >= frames) throw beyond("start", options.start);
  if (options.end >= frames) throw beyond("end", options.end);
  return range;
}

std::string WrittenFrames(const FrameRange& range, int written) {
  if (written == 0) return "before the first frame was written";
  // With first 5 and 3 frames written, the last one is 5 + 3 - 1 = 7.
  return "after frame " + std::to_string(range.first + written - 1) + " (" +
         std::to_string(written) + (written == 1 ? " frame" : " frames") + " written)";
}

}  // namespace velmo
