#pragma once
// The work a video run hands to the pipeline: building further chains,
// finishing each frame a worker made, and writing frames in order.

#include "cli/deferred_output.h"
#include "cli/frame_range.h"
#include "cli/io/input.h"
#include "cli/pipeline.h"
#include "cli/progress.h"
#include "cli/script.h"
#include "cli/session.h"
#include "cli/shared_source.h"
#include "cli/worker_budget.h"

#include <avisynth.h>

#include <functional>

namespace velmo {

// What the jobs work on; everything referred to must outlive the pipeline's
// run. output and progress are null when the run has none.
struct VideoRunParts {
  Session& session;
  const Script& script;
  Input& input;
  SharedSource& source;
  bool lengthKnown;                   // the input's frame count is known
  std::function<PClip()> sourceClip;  // a new chain's own source clip
  PClip firstChain;
  bool shareChain;  // firstChain serves every worker
  DeferredOutput* output;
  Progress* progress;
};

// The pipeline job of a run over range with budget's workers.
PipelineJob MakeVideoJob(const VideoRunParts& parts, const FrameRange& range,
                         const WorkerBudget& budget);

}  // namespace velmo
