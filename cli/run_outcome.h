#pragma once
// How a video run ends: its exit status and its last messages on stderr.

#include "cli/deferred_output.h"
#include "cli/frame_range.h"
#include "cli/options.h"
#include "cli/pipeline.h"
#include "cli/progress.h"

namespace velmo {

// Statuses RunVideo returns besides InterruptedStatus().
constexpr int kSuccessStatus = 0;
constexpr int kFailureStatus = 1;

// A run interrupted after written frames of range: closes output (when
// there is one) without reporting a failure of its own, says how far the run
// got and returns InterruptedStatus().
int InterruptedRun(DeferredOutput* output, const FrameRange& range, int written);

// The end of a run of options over range that the pipeline ended with
// result; output and progress are null when the run has none. Reports a
// chain that could not be built, closes the output and finishes the
// progress line. Returns kSuccessStatus when every frame was written and
// the output closed; kFailureStatus, after a line naming the last frame
// written, when the reader of the output went away; InterruptedRun's status
// on an interrupt. Throws Error (the output closed quietly) when the input
// ended before a frame -s or -e asked for.
int RunOutcome(const PipelineResult& result, const Options& options, const FrameRange& range,
               DeferredOutput* output, Progress* progress);

}  // namespace velmo
