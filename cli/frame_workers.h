// Computes the frames of a script's result on several threads and hands
// them, in order, to one writer.
#ifndef VELMO_CLI_FRAME_WORKERS_H
#define VELMO_CLI_FRAME_WORKERS_H

#include <avisynth.h>

#include <functional>
#include <vector>

namespace velmo {

struct PipelineJob {
  // One clip per worker thread, each its own build of the same script over
  // the same SharedSource: no clip's GetFrame ever runs on two threads.
  std::vector<PClip> chains;
  IScriptEnvironment* env = nullptr;
  int first = 0;  // first frame to compute
  int last = 0;   // last frame to compute (inclusive)
  // Frames taken by workers but not yet written, at most; bounds memory.
  int inFlight = 1;
  // Receives each frame with its number, in order, on the calling thread.
  // May throw: OutputClosed ends the run, any other exception is rethrown.
  std::function<void(const PVideoFrame& frame, int n)> write;
  // Polled on the calling thread; true ends the run after the frame being
  // written.
  std::function<bool()> stopRequested;
};

enum class PipelineEnd {
  Completed,     // every frame of the range was written
  InputEnded,    // a stream of unknown length ended inside the range
  Interrupted,   // stopRequested became true
  OutputClosed,  // write raised OutputClosed
};

struct PipelineResult {
  PipelineEnd end = PipelineEnd::Completed;
  int written = 0;  // frames handed to write in whole: job.first .. job.first + written - 1
};

// Runs the job on job.chains.size() worker threads and the calling thread as
// the writer. Workers take frame numbers in order. Returns once every worker
// has finished its frame; rethrows the first failure (other than the ones
// above) after the frames before it were written.
PipelineResult RunPipeline(const PipelineJob& job);

}  // namespace velmo

#endif
