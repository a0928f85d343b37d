#include "cli/video_run.h"

#include "cli/chain_memory.h"
#include "cli/deferred_output.h"
#include "cli/input_checks.h"
#include "cli/interrupt.h"
#include "cli/io/input_factory.h"
#include "cli/io/testcard_input.h"
#include "cli/io/y4m_header.h"
#include "cli/pipeline.h"
#include "cli/planning_notice.h"
#include "cli/progress.h"
#include "cli/script.h"
#include "cli/session.h"
#include "cli/shared_source.h"
#include "cli/video_jobs.h"
#include "cli/worker_budget.h"
#include "runtime/error.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

// The first chain, built while a notice on stderr says that FFTW plans.
PClip BuildFirstChain(const Options& options, Session& session, const Script& script,
                      const PClip& source, std::vector<PClip>* steps) {
  const bool terminal = isatty(2) != 0;
  std::optional<PlanningNotice> notice;
  if (options.progress || terminal) notice.emplace(stderr, terminal);
  return session.Apply(script, source, steps);
}

bool IsTestCard(const Options& options) {
  return options.raw.empty() && IsTestCardPath(options.input);
}

std::optional<FileIdentity> InputFileOf(const Options& options) {
  return IsTestCard(options) ? std::nullopt : InputFileIdentity(options.input);
}

}  // namespace

void CheckOutputOf(const Options& options) {
  if (options.output.empty()) return;
  CheckOutputPath(options.output, InputFileOf(options),
                  options.overwrite ? Overwrite::Yes : Overwrite::No);
}

int RunVideo(const Options& options) {
  const Script script = ParseScript(options.script);
  Session session(options.plugin, ToolWisdomPlace(options), false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  const bool testCard = IsTestCard(options);
  const std::optional<FileIdentity> inputFile = InputFileOf(options);
  // Before anything is planned or written: the output must not be the input.
  CheckOutputOf(options);
  const VideoInfo& sourceInfo = input->Info();
  const bool lengthKnown = sourceInfo.num_frames != kUnknownFrameCount;
  if (!testCard) CheckInputHoldsAFrame(options, sourceInfo);

  SharedSource source(*input, session.env());
  // Each chain's own source clip: the test card is drawn by the workers.
  auto sourceClip = [&] { return testCard ? MakeTestCardClip(sourceInfo) : source.MakeClip(); };
  const FrameRange none;
  try {
    if (!testCard) ReadFirstFrame(options, *input, source);
  } catch (const Error&) {
    // A signal while a stalled input was read: the input's end is no failure.
    if (InterruptRequested()) return InterruptedRun(nullptr, none, 0);
    throw;
  }
  if (InterruptRequested()) return InterruptedRun(nullptr, none, 0);

  const int64_t residentBefore = ResidentBytes();
  std::vector<PClip> steps;
  const PClip firstChain = BuildFirstChain(options, session, script, sourceClip(), &steps);
  // One chain serves every worker when each of its filters says it may (the
  // source does): one set of transforms and responses instead of one per
  // thread, each thread's working buffers made as it first needs them.
  const bool shareChain = ServeManyThreads(steps);
  const int64_t chainBytes = ResidentBytes() - residentBefore;
  if (InterruptRequested()) return InterruptedRun(nullptr, none, 0);
  const VideoInfo vi = firstChain->GetVideoInfo();
  const FrameRange range = ChooseRange(options, vi.num_frames, lengthKnown);

  const int frames = lengthKnown ? std::max(0, range.last - range.first + 1) : -1;
  const WorkerBudget budget = BudgetWorkers(options.threads, frames, chainBytes, sourceInfo, vi);
  source.SetWindow(SourceWindowFor(budget.inFlight, sourceInfo.num_frames, vi.num_frames));
  // The input is read ahead on a thread of its own, a frame for every chain.
  if (!testCard) source.StartReadAhead(budget.workers);

  // The other chains plan the same transforms, so the wisdom is complete now;
  // saving it before the output is opened keeps a failure from leaving one.
  session.SaveWisdom();
  std::optional<DeferredOutput> output;
  if (!options.output.empty()) {
    const std::vector<std::string> tags = Y4mTagsForResult(input->PassThroughTags(), sourceInfo, vi);
    // A stream of unknown length is cut short by -e, or runs to its end.
    const bool countKnown = lengthKnown || options.end >= 0;
    output.emplace(OutputSpec{options.output, options.format, tags, input->PixelOrder(),
                              input->PngMetadata(), !options.noHeader},
                   vi, range.first, countKnown ? range.last : -1, inputFile,
                   options.overwrite ? Overwrite::Yes : Overwrite::No);
  }
  std::optional<Progress> progress;
  if (options.progress) {
    progress.emplace(lengthKnown ? range.last - range.first + 1 : -1, stderr, isatty(2) != 0);
  }

  DeferredOutput* const outputOrNull = output ? &*output : nullptr;
  Progress* const progressOrNull = progress ? &*progress : nullptr;
  const VideoRunParts parts{session,    script,     *input,       source,        lengthKnown,
                            sourceClip, firstChain, shareChain, outputOrNull, progressOrNull};
  PipelineResult result;
  try {
    result = RunPipeline(MakeVideoJob(parts, range, budget));
  } catch (...) {
    if (output) output->CloseQuietly();
    throw;
  }
  return RunOutcome(result, options, range, outputOrNull, progressOrNull);
}

}  // namespace velmo
