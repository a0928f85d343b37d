#pragma once
// Computes the frames of a script's result on several threads and hands
// them, in order, to one writer.

#include <avisynth.h>

#include <functional>
#include <string>
#include <vector>

namespace velmo {

struct PipelineJob {
  // One clip per worker thread: each its own build of the same script over
  // the same SharedSource, or the same clip for all when it serves several
  // threads at once. At least one.
  std::vector<PClip> chains;
  // Builds one more chain, on a thread of its own; empty: chains are all.
  // A failure ends the building of chains, not the run (see
  // PipelineResult::chainFailure).
  std::function<PClip()> makeChain;
  // Chains at most, counting those given; makeChain is called while there
  // are fewer and frames are waiting for a worker.
  int maxChains = 0;
  // Called with the number of chains made or being made; false holds back
  // the next one (e.g. until the input has delivered as many frames).
  // Empty: always true.
  std::function<bool(int chains)> chainWanted;
  // Whether makeChain may run on several threads at once.
  bool concurrentChains = false;
  IScriptEnvironment* env = nullptr;
  int first = 0;  // first frame to compute
  int last = 0;   // last frame to compute (inclusive)
  // Frames taken by workers but not yet written, at most; bounds memory.
  int inFlight = 1;
  // Called on the worker with each frame it made, before the frame goes to
  // write; may replace it. A throw fails the frame as a failure of GetFrame
  // would. Empty: frames go as made.
  std::function<void(PVideoFrame& frame)> finish;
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
  int chains = 0;   // chains that ran
  std::string chainFailure;  // why makeChain failed, if it did
};

// Runs the job on one worker thread per chain and the calling thread as the
// writer, adding chains as frames wait for them. Workers take frame numbers
// in order. Returns once every worker
// has finished its frame; rethrows the first failure (other than the ones
// above) after the frames before it were written.
PipelineResult RunPipeline(const PipelineJob& job);

}  // namespace velmo
