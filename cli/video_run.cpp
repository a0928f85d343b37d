#include "cli/video_run.h"

#include "cli/chain_memory.h"
#include "cli/deferred_output.h"
#include "cli/fftw_planner.h"
#include "cli/frame_workers.h"
#include "cli/interrupt.h"
#include "cli/io/input.h"
#include "cli/io/picture_size.h"
#include "cli/io/testcard_input.h"
#include "cli/io/y4m_header.h"
#include "cli/planning_notice.h"
#include "cli/progress.h"
#include "cli/script.h"
#include "cli/session.h"
#include "cli/shared_source.h"
#include "runtime/error.h"
#include "runtime/frame_pool.h"
#include "runtime/video_format.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

std::string InputName(const std::string& path) { return path == "-" ? "stdin" : path; }

// Refuses a YUV4MPEG2 or raw file too short to hold one frame of the size it
// declares, before anything of that size is allocated or planned. (A PNG
// picture is compressed: its size says nothing.)
void CheckInputHoldsAFrame(const Options& options, const VideoInfo& vi) {
  const bool stdinFile = options.input == "-";
  const int fd = stdinFile ? 0 : open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  char magic[9] = {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool stream = regular && (!options.raw.empty() ||
                                  (pread(fd, magic, sizeof magic, 0) == sizeof magic &&
                                   std::memcmp(magic, "YUV4MPEG2", sizeof magic) == 0));
  if (!stdinFile) close(fd);
  if (!stream) return;
  const PixelFormat format = FormatOf(vi);
  const int64_t frameBytes = PictureBytes(format, vi.width, vi.height);
  if (st.st_size >= frameBytes) return;
  throw Error(InputName(options.input) + ": the file holds " + std::to_string(st.st_size) +
              " bytes, less than one " + std::to_string(vi.width) + "x" +
              std::to_string(vi.height) + " " + FormatName(format) + " frame (" +
              std::to_string(frameBytes) + " bytes)");
}

// Reads the first source frame, so that an input without one fails before
// anything is planned. Throws Error when there is none (naming the frame
// asked for, when the run asks for one).
void ReadFirstFrame(const Options& options, const Input& input, SharedSource& source) {
  if (input.Info().num_frames != 0) {
    try {
      source.Get(0);
      return;
    } catch (const EndOfInput&) {
    }
  }
  if (options.end >= 0 || options.start > 0) {
    const std::string missed = options.end >= 0 ? "end frame " + std::to_string(options.end)
                                                : "start frame " + std::to_string(options.start);
    throw Error("velmo: the input ended before the " + missed + " (no frame written)");
  }
  throw Error("velmo: " + InputName(options.input) + " holds no frame");
}

// The first chain, built while a notice on stderr says that FFTW plans.
PClip BuildFirstChain(const Options& options, Session& session, const Script& script,
                      const PClip& source, std::vector<PClip>* steps) {
  const bool terminal = isatty(2) != 0;
  std::optional<PlanningNotice> notice;
  if (options.progress || terminal) notice.emplace(stderr, terminal);
  return session.Apply(script, source, steps);
}

// A failed or interrupted run: the output is closed if frames went to it.
int Interrupted(DeferredOutput* output, const FrameRange& range, int written) {
  if (output) output->CloseQuietly();
  std::fprintf(stderr, "velmo: %s %s\n", InterruptedText().c_str(),
               WrittenFrames(range, written).c_str());
  return InterruptedStatus();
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
  Session session(options.plugin, ToolWisdomPlace(options), false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  const bool testCard = IsTestCard(options);
  const std::optional<FileIdentity> inputFile = InputFileOf(options);
  const Overwrite overwrite = options.overwrite ? Overwrite::Yes : Overwrite::No;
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
    if (InterruptRequested()) return Interrupted(nullptr, none, 0);
    throw;
  }
  if (InterruptRequested()) return Interrupted(nullptr, none, 0);

  const int64_t residentBefore = ResidentBytes();
  std::vector<PClip> steps;
  std::vector<PClip> chains{BuildFirstChain(options, session, script, sourceClip(), &steps)};
  // One chain serves every worker when each of its filters says it may (the
  // source does): one set of transforms and responses instead of one per
  // thread, each thread's working buffers made as it first needs them.
  const bool shareChain = ServeManyThreads(steps);
  const int64_t chainBytes = ResidentBytes() - residentBefore;
  if (InterruptRequested()) return Interrupted(nullptr, none, 0);
  const VideoInfo vi = chains[0]->GetVideoInfo();
  const FrameRange range = ChooseRange(options, vi.num_frames, lengthKnown);

  int threads = options.threads > 0 ? options.threads : ProcessorCount();
  if (lengthKnown) threads = std::max(1, std::min(threads, range.last - range.first + 1));
  // Each chain also keeps two result frames and their source frames in flight.
  const int ratio = std::max(1, (sourceInfo.num_frames + vi.num_frames - 1) /
                                    std::max(1, vi.num_frames));
  const int64_t perChain =
      chainBytes + 2 * (PictureBytes(FormatOf(vi), vi.width, vi.height) +
                        ratio * PictureBytes(FormatOf(sourceInfo), sourceInfo.width,
                                             sourceInfo.height));
  const int64_t available = AvailableMemoryBytes();
  const int fitting = ChainsThatFit(threads, perChain, available);
  if (fitting < threads && options.threads > 0) {
    std::fprintf(stderr,
                 "velmo: running %d of the %d threads asked for: each needs about %s, and %s "
                 "of memory is available\n",
                 fitting, threads, MemoryText(perChain).c_str(), MemoryText(available).c_str());
  }
  threads = fitting;
  const int inFlight = 2 * threads;
  source.SetWindow(SourceWindowFor(inFlight, sourceInfo.num_frames, vi.num_frames));
  // The input is read ahead on a thread of its own, a frame for every chain.
  if (!testCard) source.StartReadAhead(threads);

  // The other chains plan the same transforms, so the wisdom is complete now;
  // saving it before the output is opened keeps a failure from leaving one.
  session.SaveWisdom();
  std::optional<DeferredOutput> output;
  if (!options.output.empty()) {
    const std::vector<std::string> tags = Y4mTagsForResult(input->PassThroughTags(), sourceInfo, vi);
    // A stream of unknown length is cut short by -e, or runs to its end.
    const bool countKnown = lengthKnown || options.end >= 0;
    output.emplace(OutputSpec{options.output, options.format, tags, input->PixelOrder(),
                              input->PngMetadata()},
                   vi, range.first, countKnown ? range.last : -1, inputFile, overwrite);
  }

  std::optional<Progress> progress;
  if (options.progress) {
    progress.emplace(lengthKnown ? range.last - range.first + 1 : -1, stderr, isatty(2) != 0);
  }
  int done = 0;
  PipelineJob job;
  job.chains = chains;
  // Further chains are built as frames wait for them, planned from the
  // wisdom the first one left in the planner.
  job.makeChain = [&] { return shareChain ? chains[0] : session.Apply(script, sourceClip()); };
  job.maxChains = threads;
  const bool concurrentPlanning = AllowConcurrentPlanning();
  job.concurrentChains = shareChain || concurrentPlanning;
  // A stream of unknown length: one chain more only once the input has given
  // as many frames, so that a short stream does not build chains for
  // nothing.
  if (!lengthKnown) job.chainWanted = [&](int count) { return source.FramesRead() >= count; };
  job.env = &session.env();
  job.first = range.first;
  job.last = range.last;
  job.inFlight = inFlight;
  // A result frame over the mapped input (the script passed a source frame
  // through) is copied here, so that the writer never reads the file's pages;
  // every frame then is checked against the file having shrunk while it was
  // made, so that no frame made of the zeros past its new end is written.
  job.finish = [&](PVideoFrame& frame) {
    if (IsBorrowed(frame)) session.env().MakeWritable(&frame);
    input->CheckUnchanged();
  };
  job.write = [&](const PVideoFrame& frame, int n) {
    if (output) output->Write(frame, n);
    if (progress) progress->Update(++done);
  };
  job.stopRequested = InterruptRequested;

  PipelineResult result;
  try {
    result = RunPipeline(job);
  } catch (...) {
    if (output) output->CloseQuietly();
    throw;
  }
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
      return Interrupted(output ? &*output : nullptr, range, result.written);
    case PipelineEnd::InputEnded:
      // The end of a stream of unknown length is the end of the clip, unless
      // frames after it were asked for.
      if (options.end >= 0 || (options.start > 0 && result.written == 0)) {
        if (output) output->CloseQuietly();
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
