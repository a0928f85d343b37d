#include "cli/video_jobs.h"

#include "cli/fftw_planner.h"
#include "cli/interrupt.h"
#include "runtime/frame_pool.h"

namespace velmo {

PipelineJob MakeVideoJob(const VideoRunParts& parts, const FrameRange& range,
                         const WorkerBudget& budget) {
  PipelineJob job;
  job.chains = {parts.firstChain};
  // Further chains are built as frames wait for them, planned from the
  // wisdom the first one left in the planner.
  job.makeChain = [parts] {
    return parts.shareChain ? parts.firstChain
                            : parts.session.Apply(parts.script, parts.sourceClip());
  };
  job.maxChains = budget.workers;
  // Called in any case: besides answering, it makes the planner safe for
  // every thread of the run, the module's filters included.
  const bool concurrentPlanning = AllowConcurrentPlanning();
  job.concurrentChains = parts.shareChain || concurrentPlanning;
  // A stream of unknown length: one chain more only once the input has given
  // as many frames, so that a short stream does not build chains for
  // nothing.
  if (!parts.lengthKnown) {
    SharedSource& source = parts.source;
    job.chainWanted = [&source](int count) { return source.FramesRead() >= count; };
  }
  job.env = &parts.session.env();
  job.first = range.first;
  job.last = range.last;
  job.inFlight = budget.inFlight;
  // A result frame over the mapped input (the script passed a source frame
  // through) is copied here, so that the writer never reads the file's pages;
  // every frame then is checked against the file having shrunk while it was
  // made, so that no frame made of the zeros past its new end is written.
  job.finish = [&env = parts.session.env(), &input = parts.input](PVideoFrame& frame) {
    if (IsBorrowed(frame)) env.MakeWritable(&frame);
    input.CheckUnchanged();
  };
  job.write = [output = parts.output, progress = parts.progress, done = 0](
                  const PVideoFrame& frame, int n) mutable {
    if (output) output->Write(frame, n);
    if (progress) progress->Update(++done);
  };
  job.stopRequested = InterruptRequested;
  return job;
}

}  // namespace velmo
