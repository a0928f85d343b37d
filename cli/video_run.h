#pragma once
// The velmo tool's main command: the script's frames from the input to the
// output, on several threads.

#include "cli/frame_range.h"
#include "cli/options.h"
#include "cli/run_outcome.h"

namespace velmo {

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

}  // namespace velmo
