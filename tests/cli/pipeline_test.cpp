/*
 * Runs RunPipeline over a small synthetic input and checks which frames are written, in what
 * order, and why the run ended. RunOn wires up each run: a CountingInput is read through one
 * SharedSource, which the filter chains share, and the write callback records the results in an
 * Outcome. The source is slowed on some frames so that several workers finish out of order. At
 * least one chain has to exist before the source window and the last frame can be set, because
 * both depend on the length of the script's result. Tests describe a run with PipelineRun and
 * compare the Outcome with values worked out by hand or with a single-threaded run.
 */
#include "cli/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cli/io/output.h"
#include "cli/script.h"
#include "cli/shared_source.h"
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/video_format.h"
#include "tests/support/test_clips.h"

namespace velmo {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;

// An input of numbered noise frames that checks it is read by one thread at
// a time. It ends after `frames` frames, announcing `announced` (possibly
// kUnknownFrameCount), or fails when it comes to frame failAt.
class CountingInput : public Input {
 public:
  // The announced length goes into the video info, while frames_ decides where Read really stops.
  // Keeping them apart lets a test announce 10 frames and deliver 6.
  CountingInput(int frames, int announced, int failAt = -1)
      : vi_(MakeVideoInfo(PixelFormat::Y8, kWidth, kHeight, 25, 1, announced)),
        frames_(frames),
        failAt_(failAt) {}

  const VideoInfo& Info() const override { return vi_; }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    // exchange returns the earlier value, so true means another Read has not finished yet. The
    // expectation records a failure but lets the read go on.
    EXPECT_FALSE(busy_.exchange(true)) << "two reads at once";
    const int n = read_;
    bool got = false;
    if (n == failAt_) {
      // Cleared before the throw, or a later Read would be reported as overlapping. read_ stays
      // put, so such a Read would fail at the same frame again.
      busy_ = false;
      throw Error("input: frame " + std::to_string(n) + " is truncated");
    }
    if (n < frames_) {
      frame = env.NewVideoFrame(vi_);
      for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
          // The noise depends on the frame number, so a frame's contents show which one it is.
          // Rows are stepped by the pitch, which may be wider than the 16 bytes filled.
          frame->GetWritePtr()[r * frame->GetPitch() + c] = test::NoiseByte(n, 0, r, c);
        }
      }
      ++read_;
      got = true;
    }
    busy_ = false;
    return got;
  }

  // Counts frames delivered; a failed read or one past the end adds nothing.
  int read() const { return read_; }

 private:
  const VideoInfo vi_;
  const int frames_;
  const int failAt_;
  int read_ = 0;
  std::atomic<bool> busy_{false};
};

// Copies the visible part of each row and leaves out the padding, so frames with different pitches
// or stale padding still compare equal.
std::vector<BYTE> Bytes(const PVideoFrame& frame) {
  std::vector<BYTE> bytes;
  for (int r = 0; r < frame->GetHeight(); ++r) {
    const BYTE* row = frame->GetReadPtr() + r * frame->GetPitch();
    bytes.insert(bytes.end(), row, row + frame->GetRowSize());
  }
  return bytes;
}

// When RunPipeline throws, result keeps its initial value, while numbers and bytes still hold what
// was written before the failure.
struct Outcome {
  PipelineResult result;
  std::vector<int> numbers;              // as handed to write, in order
  std::vector<std::vector<BYTE>> bytes;  // of those frames
  std::string error;                     // of a failure RunPipeline rethrew
};

// The tests fill this by position, as in {"", 4, 7, 11} for four threads and frames 7 to 11, so
// the order of the leading fields matters.
struct PipelineRun {
  std::string script;
  int threads = 1;
  int first = 0;
  int last = -1;       // -1: the last frame of the result
  int closeAt = -1;    // write raises OutputClosed for this frame
  int stopAfter = -1;  // stopRequested turns true after this many frames
  // Start with one chain and let the pipeline build the others as frames
  // wait; the build of chain number failChain (counting from 0) fails.
  bool grow = false;
  int failChain = -1;
};

// Performs one run and returns what was written and how it ended. The environment and the source
// are declared before the chains, so they outlive the clips that refer to them.
Outcome RunOn(CountingInput& input, const PipelineRun& run) {
  Environment env;
  SharedSource source(input, env);
  // Every third source frame is slow to arrive, so workers finish out of
  // order and the writer has to restore it.
  auto makeChain = [&] {
    const PClip slowSource = MakeFunctionClip(input.Info(), [&source](int n, IScriptEnvironment*) {
      if (n % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return source.Get(n);
    });
    return ApplyScript(ParseScript(run.script), env, slowSource);
  };
  std::vector<PClip> chains;
  for (int t = 0; t < (run.grow ? 1 : run.threads); ++t) chains.push_back(makeChain());
  // Starts at 1 because chain 0 is built above. With failChain 3 the calls to job.makeChain see 1,
  // 2 and 3, and the third one throws. It is atomic so that builds running at the same time get
  // different numbers.
  std::atomic<int> built{1};
  const VideoInfo& vi = chains[0]->GetVideoInfo();
  const int inFlight = 2 * run.threads;
  // Needs the frame counts on both sides of the script, which may differ: 12 input frames become
  // 24 after SeparateFields. Hence the first chain is built before the window is set.
  source.SetWindow(SourceWindowFor(inFlight, input.Info().num_frames, vi.num_frames));

  Outcome outcome;
  PipelineJob job;
  job.chains = chains;
  if (run.grow) {
    job.makeChain = [&] {
      if (built++ == run.failChain) throw Error("no memory for another chain");
      return makeChain();
    };
    job.maxChains = run.threads;
    job.concurrentChains = true;
  }
  job.env = &env;
  job.first = run.first;
  job.last = run.last >= 0 ? run.last : vi.num_frames - 1;
  job.inFlight = inFlight;
  job.write = [&](const PVideoFrame& frame, int n) {
    // Thrown before anything is recorded, so closeAt 4 leaves frames 0 to 3 in the outcome.
    if (n == run.closeAt) throw OutputClosed();
    // The outcome has no lock, so this relies on write calls not overlapping one another or
    // stopRequested, which reads the same vector.
    outcome.numbers.push_back(n);
    outcome.bytes.push_back(Bytes(frame));
  };
  job.stopRequested = [&] {
    return run.stopAfter >= 0 && static_cast<int>(outcome.numbers.size()) >= run.stopAfter;
  };
  try {
    outcome.result = RunPipeline(job);
  } catch (const Error& e) {
    outcome.error = e.what();
  }
  return outcome;
}

std::vector<int> Numbers(int first, int count) {
  std::vector<int> numbers(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) numbers[static_cast<size_t>(i)] = first + i;
  return numbers;
}

TEST(FramePipelineTest, EveryThreadCountWritesTheSameFramesInOrder) {
  // From 12 input frames, SeparateFields makes two fields each, 24 in all, and Weave joins pairs,
  // giving 6.
  const struct {
    const char* script;
    int frames;
  } cases[] = {
      {"", 12},
      {"AssumeTFF().SeparateFields()", 24},
      {"AssumeFieldBased().Weave()", 6},
  };
  for (const auto& c : cases) {
    Outcome reference;
    // One thread has to come first, since its frames are the reference for the other counts.
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::string(c.script) + ", threads " + std::to_string(threads));
      CountingInput input(12, 12);
      const Outcome outcome = RunOn(input, {c.script, threads});
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.result.end, PipelineEnd::Completed);
      EXPECT_EQ(outcome.result.written, c.frames);
      EXPECT_EQ(outcome.numbers, Numbers(0, c.frames));
      // Each input frame is read once, even when two fields need it or several chains share it.
      EXPECT_EQ(input.read(), 12);
      if (threads == 1) {
        reference = outcome;
      } else {
        EXPECT_EQ(outcome.bytes, reference.bytes);
      }
    }
  }
  // Without a script the frames are the input's.
  CountingInput input(5, 5);
  // The comparison above shows only that thread counts agree with one another; this one checks the
  // contents against the noise itself.
  const Outcome outcome = RunOn(input, {"", 4});
  for (int n = 0; n < 5; ++n) {
    std::vector<BYTE> expected;
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c) expected.push_back(test::NoiseByte(n, 0, r, c));
    EXPECT_EQ(outcome.bytes[static_cast<size_t>(n)], expected) << "frame " << n;
  }
}

TEST(FramePipelineTest, WritesTheRangeAskedFor) {
  CountingInput input(20, 20);
  const Outcome outcome = RunOn(input, {"", 4, 7, 11});
  // Both ends of the range are included, so 7 to 11 makes five frames.
  EXPECT_EQ(outcome.result.end, PipelineEnd::Completed);
  EXPECT_EQ(outcome.numbers, Numbers(7, 5));
}

TEST(FramePipelineTest, AStreamOfUnknownLengthEndsWhereTheInputEnds) {
  // The input holds 7 frames: starting at 3 leaves 4, splitting gives 14 fields, and weaving gives
  // 3 frames from 6 fields.
  const struct {
    const char* script;
    int first;
    int written;
  } cases[] = {
      {"", 0, 7},
      {"", 3, 4},
      {"AssumeTFF().SeparateFields()", 0, 14},
      {"AssumeFieldBased().Weave()", 0, 3},  // the odd last field makes no frame
  };
  for (const auto& c : cases) {
    for (int threads : {1, 8}) {
      SCOPED_TRACE(std::string(c.script) + ", threads " + std::to_string(threads));
      CountingInput input(7, kUnknownFrameCount);
      const Outcome outcome = RunOn(input, {c.script, threads, c.first});
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.result.end, PipelineEnd::InputEnded);
      EXPECT_EQ(outcome.result.written, c.written);
      EXPECT_EQ(outcome.numbers, Numbers(c.first, c.written));
    }
  }
}

TEST(FramePipelineTest, AFailureComesAfterTheFramesBeforeIt) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    // With 8 threads up to 16 frames may be in flight, more than the whole input, so the failure
    // at frame 5 can turn up while earlier frames are unfinished. Frames 0 to 4 must still be
    // written first.
    CountingInput input(10, 10, 5);
    const Outcome outcome = RunOn(input, {"", threads});
    EXPECT_EQ(outcome.error, "input: frame 5 is truncated");
    EXPECT_EQ(outcome.numbers, Numbers(0, 5));

    // An input that announced its length and falls short is an error, whereas the same early end
    // with an unknown length is a normal finish.
    CountingInput shortInput(6, 10);
    const Outcome early = RunOn(shortInput, {"", threads});
    EXPECT_EQ(early.error, "the input ended after 6 frames of the 10 it announced");
    EXPECT_EQ(early.numbers, Numbers(0, 6));
  }
}

TEST(FramePipelineTest, StopsWhenTheOutputClosesOrAStopIsAsked) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    // Thirty frames are more than the 16 in flight with 8 threads, so work is left over when the
    // run is cut short.
    CountingInput closing(30, 30);
    PipelineRun closeRun{"", threads};
    closeRun.closeAt = 4;
    const Outcome closed = RunOn(closing, closeRun);
    EXPECT_EQ(closed.result.end, PipelineEnd::OutputClosed);
    EXPECT_EQ(closed.result.written, 4);
    EXPECT_EQ(closed.numbers, Numbers(0, 4));

    CountingInput stopping(30, 30);
    PipelineRun stopRun{"", threads};
    // Exactly six frames must come out, even if workers have already finished later ones.
    stopRun.stopAfter = 6;
    const Outcome stopped = RunOn(stopping, stopRun);
    EXPECT_EQ(stopped.result.end, PipelineEnd::Interrupted);
    EXPECT_EQ(stopped.result.written, 6);
    EXPECT_EQ(stopped.numbers, Numbers(0, 6));
  }
}

TEST(FramePipelineTest, ChainsAreAddedAsFramesWaitUpToTheMost) {
  // In the last case chain 3 fails while builds of 1, 2, 4 and 5 may already be under way; with
  // chain 0 that makes at most five.
  const struct {
    int frames;
    int threads;
    int failChain;
    int mostChains;  // that may run
  } cases[] = {
      {40, 6, -1, 6},
      {2, 8, -1, 4},  // two frames' four fields never keep more than four chains busy
      {40, 6, 3, 5},  // the fourth chain cannot be built; builds under way end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.threads) +
                 " threads, failing chain " + std::to_string(c.failChain));
    CountingInput input(c.frames, c.frames);
    PipelineRun run{"AssumeTFF().SeparateFields()", c.threads};
    run.grow = true;
    run.failChain = c.failChain;
    const Outcome outcome = RunOn(input, run);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.result.end, PipelineEnd::Completed);
    EXPECT_EQ(outcome.numbers, Numbers(0, 2 * c.frames));
    // How many chains are added depends on timing, so only the bounds are checked.
    EXPECT_GE(outcome.result.chains, 1);
    EXPECT_LE(outcome.result.chains, c.mostChains);
    // A failed build is reported in the result, not as an error: the chains that exist still write
    // all the frames.
    EXPECT_EQ(outcome.result.chainFailure,
              c.failChain >= 0 ? "no memory for another chain" : "");
  }
}

}  // namespace
}  // namespace velmo
