/*
 * Turns the way a pipeline run ended into messages on stderr and an exit status. A completed range
 * and an accepted end of input leave the switch for the shared close at the bottom; the other ends
 * return or throw before it. Both output and progress may be null.
 */
#include "cli/run_outcome.h"

#include "cli/input_checks.h"
#include "cli/interrupt.h"
#include "cli/io/output.h"

#include <cstdio>
#include <string>

namespace velmo {

int InterruptedRun(DeferredOutput* output, const FrameRange& range, int written) {
  if (output) output->CloseQuietly();
  std::fprintf(stderr, "velmo: %s %s\n", InterruptedText().c_str(),
               WrittenFrames(range, written).c_str());
  return InterruptedStatus();
}

int RunOutcome(const PipelineResult& result, const Options& options, const FrameRange& range,
               DeferredOutput* output, Progress* progress) {
  // A failed extra chain is only reported: the status still depends on how the run ended.
  if (!result.chainFailure.empty()) {
    std::fprintf(stderr, "velmo: ran %d %s; another could not be built: %s\n", result.chains,
                 result.chains == 1 ? "chain" : "chains", result.chainFailure.c_str());
  }
  switch (result.end) {
    case PipelineEnd::OutputClosed:
      std::fprintf(stderr, "velmo: the reader of the output went away %s\n",
                   WrittenFrames(range, result.written).c_str());
      return kFailureStatus;
    case PipelineEnd::Interrupted:
      if (progress) progress->Finish(result.written);
      return InterruptedRun(output, range, result.written);
    case PipelineEnd::InputEnded:
      // The end of a stream of unknown length is the end of the clip, unless
      // frames after it were asked for.
      if (options.end >= 0 || (options.start > 0 && result.written == 0)) {
        if (output) output->CloseQuietly();
        // With range.first 10 and 5 frames written, the text is "frames 10 to 14"; zero written
        // needs its own wording, as the range would run backwards.
        throw InputEndedEarly(options, result.written == 0
                                           ? "no frame"
                                           : "frames " + std::to_string(range.first) + " to " +
                                                 std::to_string(range.first + result.written - 1));
      }
      break;
    case PipelineEnd::Completed:
      break;
  }
  if (output) {
    try {
      // Closing can still raise OutputClosed, so success and the final progress line wait until it
      // returns; other exceptions reach the caller.
      output->Close();
    } catch (const OutputClosed&) {
      std::fprintf(stderr,
                   "velmo: the reader of the output went away while the last frames "
                   "were written\n");
      return kFailureStatus;
    }
  }
  if (progress) progress->Finish(result.written);
  return kSuccessStatus;
}

}  // namespace velmo
