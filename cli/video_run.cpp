#include "cli/video_run.h"

#include "cli/fftw_planner.h"
#include "cli/frame_workers.h"
#include "cli/interrupt.h"
#include "cli/io/input.h"
#include "cli/io/output.h"
#include "cli/progress.h"
#include "cli/script.h"
#include "cli/session.h"
#include "cli/shared_source.h"
#include "runtime/error.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace velmo {
namespace {

std::string WrittenFrames(const FrameRange& range, int written) {
  if (written == 0) return "before the first frame was written";
  return "after frame " + std::to_string(range.first + written - 1) + " (" +
         std::to_string(written) + (written == 1 ? " frame" : " frames") + " written)";
}

// Closes the output after a failure, when its own error would hide the first.
void CloseQuietly(Output* output) {
  if (!output) return;
  try {
    output->Close();
  } catch (...) {
  }
}

// Adds chains until there are count, each a build of the script over its own
// source clip, built in parallel: each build designs its filters (transforms
// and all), and the planner, made thread-safe, serialises only the planning.
// Without FFTW's thread support the builds run one after another.
void AddChains(Session& session, const Script& script, SharedSource& source, int count,
               std::vector<PClip>& chains) {
  const size_t first = chains.size();
  if (static_cast<int>(first) >= count) return;
  const bool parallel = AllowConcurrentPlanning();
  chains.resize(count);
  std::vector<PClip> sources;
  for (int i = static_cast<int>(first); i < count; ++i) sources.push_back(source.MakeClip());
  std::vector<std::exception_ptr> failures(count - first);
  std::vector<std::thread> builders;
  for (size_t i = 0; i < failures.size(); ++i) {
    builders.emplace_back([&, i] {
      try {
        chains[first + i] = session.Apply(script, sources[i]);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    });
    if (!parallel) builders.back().join();
  }
  for (std::thread& builder : builders) {
    if (builder.joinable()) builder.join();
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

FrameRange ChooseRange(const Options& options, int frames, bool lengthKnown) {
  FrameRange range{options.start, options.end >= 0 ? options.end : frames - 1};
  if (!lengthKnown) return range;
  auto beyond = [&](const char* which, int n) {
    return Error("velmo: the " + std::string(which) + " frame " + std::to_string(n) +
                 (frames == 0 ? std::string(" is beyond the script's result, which has no frames")
                              : " is beyond the last frame of the script's result, " +
                                    std::to_string(frames - 1)));
  };
  if (options.start > 0 && options.start >= frames) throw beyond("start", options.start);
  if (options.end >= frames) throw beyond("end", options.end);
  return range;
}

int ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int RunVideo(const Options& options) {
  const Script script = ParseScript(options.script);
  Session session(options.plugin, options.wisdom, false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  const VideoInfo& sourceInfo = input->Info();
  const bool lengthKnown = sourceInfo.num_frames != kUnknownFrameCount;
  SharedSource source(*input, session.env());

  std::vector<PClip> chains;
  chains.push_back(session.Apply(script, source.MakeClip()));
  const VideoInfo vi = chains[0]->GetVideoInfo();
  const FrameRange range = ChooseRange(options, vi.num_frames, lengthKnown);

  int threads = options.threads > 0 ? options.threads : ProcessorCount();
  if (lengthKnown) threads = std::max(1, std::min(threads, range.last - range.first + 1));
  const int inFlight = 2 * threads;
  source.SetWindow(SourceWindowFor(inFlight, sourceInfo.num_frames, vi.num_frames));

  // The other chains plan the same transforms, so the wisdom is complete now;
  // saving it before the output is opened keeps a failure from leaving one.
  session.SaveWisdom();
  std::unique_ptr<Output> output;
  if (!options.output.empty()) {
    output = OpenOutput(
        {options.output, options.format, input->PassThroughTags(), input->PixelOrder(),
         input->PngMetadata()},
        vi);
  }
  // One build of the script per thread; the first, made alone above, has
  // measured every plan, so the others find them in the planner's wisdom.
  AddChains(session, script, source, threads, chains);
  if (InterruptRequested()) {
    CloseQuietly(output.get());
    std::fprintf(stderr, "velmo: interrupted before the first frame was written\n");
    return kInterruptedStatus;
  }

  std::optional<Progress> progress;
  if (options.progress) {
    progress.emplace(lengthKnown ? range.last - range.first + 1 : -1, stderr, isatty(2) != 0);
  }
  int done = 0;
  PipelineJob job;
  job.chains = chains;
  job.env = &session.env();
  job.first = range.first;
  job.last = range.last;
  job.inFlight = inFlight;
  job.write = [&](const PVideoFrame& frame, int n) {
    if (output) output->Write(frame, n);
    if (progress) progress->Update(++done);
  };
  job.stopRequested = InterruptRequested;

  PipelineResult result;
  try {
    result = RunPipeline(job);
  } catch (...) {
    CloseQuietly(output.get());
    throw;
  }
  switch (result.end) {
    case PipelineEnd::OutputClosed:
      std::fprintf(stderr, "velmo: the reader of the output went away %s\n",
                   WrittenFrames(range, result.written).c_str());
      return kFailureStatus;
    case PipelineEnd::Interrupted:
      CloseQuietly(output.get());
      if (progress) progress->Finish(result.written);
      std::fprintf(stderr, "velmo: interrupted %s\n", WrittenFrames(range, result.written).c_str());
      return kInterruptedStatus;
    case PipelineEnd::InputEnded:
      // The end of a stream of unknown length is the end of the clip, unless
      // frames after it were asked for.
      if (options.end >= 0 || (options.start > 0 && result.written == 0)) {
        CloseQuietly(output.get());
        const std::string missed = options.end >= 0
                                       ? "end frame " + std::to_string(options.end)
                                       : "start frame " + std::to_string(options.start);
        const std::string written = result.written == 0
                                        ? "no frame"
                                        : "frames " + std::to_string(range.first) + " to " +
                                              std::to_string(range.first + result.written - 1);
        throw Error("velmo: the input ended before the " + missed + " (" + written + " written)");
      }
      break;
    case PipelineEnd::Completed:
      break;
  }
  if (output) {
    try {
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
