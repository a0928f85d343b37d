// The velmo tool's main command: the script's frames from the input to the
// output, on several threads.
#ifndef VELMO_CLI_VIDEO_RUN_H
#define VELMO_CLI_VIDEO_RUN_H

#include "cli/options.h"

namespace velmo {

// Statuses RunVideo returns besides InterruptedStatus().
constexpr int kSuccessStatus = 0;
constexpr int kFailureStatus = 1;

// The frames -s and -e choose.
struct FrameRange {
  int first = 0;
  int last = -1;  // inclusive; below first when there is nothing to write
};

// The frames options choose from a clip of that many frames. Throws Error
// when the clip's length is known and a chosen frame lies beyond it; for a
// clip of unknown length, last is -e's frame (or frames - 1 without -e).
FrameRange ChooseRange(const Options& options, int frames, bool lengthKnown);

// Processes the frames options ask for. Returns kSuccessStatus when every
// frame was written; kFailureStatus, after printing one line on stderr naming
// the last frame written, when the reader of the output went away; and
// InterruptedStatus(), after the frames written so far were completed, on
// SIGINT, SIGTERM or SIGHUP. Throws Error on any other failure (the frames
// before the failing one are written). An output file is created or changed
// only once there is a frame to write.
int RunVideo(const Options& options);

// Checks the output options name, touching nothing (see CheckOutputPath):
// throws Error when it is the input file, or exists and -n was given, or
// cannot be created. Nothing without -o.
void CheckOutputOf(const Options& options);

// Processor cores this process may run on (at least 1).
int ProcessorCount();

}  // namespace velmo

#endif
