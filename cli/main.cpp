// The velmo tool: runs a script of the module's and the runtime's functions
// over video from files, pipes or the test card.
#include "cli/clip_info.h"
#include "cli/demo.h"
#include "cli/estimate_blur.h"
#include "cli/gain_measure.h"
#include "cli/interrupt.h"
#include "cli/io/input.h"
#include "cli/options.h"
#include "cli/script.h"
#include "cli/session.h"
#include "cli/shared_source.h"
#include "cli/video_run.h"
#include "runtime/error.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

namespace velmo {
namespace {

constexpr int kUsageStatus = 2;

void RunInfo(const Options& options) {
  const Script script = ParseScript(options.script);
  Session session(options.plugin, options.wisdom, false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  SharedSource source(*input, session.env());
  const PClip result = session.Apply(script, source.MakeClip());
  session.SaveWisdom();
  const bool lengthKnown = input->Info().num_frames != kUnknownFrameCount;
  std::fputs(DescribeClip(result->GetVideoInfo(), lengthKnown).c_str(), stdout);
}

void RunMeasureGain(const Options& options) {
  const Script script = ParseScript(options.script);
  Session session(options.plugin, options.wisdom, false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  const GainReport report = MeasureGain(session.env(), script, input->Info());
  session.SaveWisdom();
  std::printf("gain at the centre: %.6g%s\n", report.gain,
              report.saturated ? " (the centre is clipped at 255 with this scale)" : "");
  if (report.adjustable) {
    std::printf("scale keeping the mean brightness: %.6g (the script's scale: %.6g)\n",
                report.keepingScale, report.scale);
  } else {
    std::printf("the script has no ZvRestore call whose scale could keep the brightness\n");
  }
}

void RunEstimateBlur(const Options& options) {
  const Script script = ParseScript(options.script);
  Session session(options.plugin, options.wisdom, false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  SharedSource source(*input, session.env());
  const PClip result = session.Apply(script, source.MakeClip());
  const VideoInfo& vi = result->GetVideoInfo();
  const bool lengthKnown = input->Info().num_frames != kUnknownFrameCount;
  const FrameRange range = ChooseRange(options, vi.num_frames, lengthKnown);
  const BlurEstimateReport report =
      EstimateClipBlur(session.env(), result, range.first, range.last, lengthKnown);
  session.SaveWisdom();
  const std::string command = RestoreCommand(options, vi, report.verdict.winner.blur);
  std::fputs(DescribeBlurEstimate(report, command).c_str(), stdout);
}

void RunDemoCommand(const Options& options) {
  Session session(options.plugin, options.wisdom, true);
  const DemoResult result = RunDemo(session.env(), options.demoOutput);
  session.SaveWisdom();
  std::printf("blurred:  PSNR %.2f dB against the test card\n", result.blurredPsnr);
  std::printf("restored: PSNR %.2f dB against the test card (ZvRestore scale %.6g)\n",
              result.restoredPsnr, result.scale);
  std::printf("wrote %s: test card, blurred and restored side by side\n",
              options.demoOutput.c_str());
}

// The commands that print their results on stdout, and fail when it cannot
// take them.
int RunReport(const Options& options) {
  switch (options.mode) {
    case Mode::Help:
      std::fputs(UsageText().c_str(), stdout);
      break;
    case Mode::Version:
      std::printf("velmo %s\n", VELMO_VERSION);
      break;
    case Mode::Info:
      RunInfo(options);
      break;
    case Mode::MeasureGain:
      RunMeasureGain(options);
      break;
    case Mode::EstimateBlur:
      RunEstimateBlur(options);
      break;
    default:
      RunDemoCommand(options);
      break;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw Error("velmo: cannot write to standard output");
  }
  return kSuccessStatus;
}

int Run(const Options& options) {
  if (options.mode != Mode::Run) return RunReport(options);
  CatchInterrupts();
  return RunVideo(options);
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
  using namespace velmo;
  IgnoreBrokenPipes();
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "velmo: %s\nTry 'velmo --help' for more information.\n", e.what());
    return kUsageStatus;
  }
  try {
    return Run(options);
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kFailureStatus;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "velmo: out of memory\n");
    return kFailureStatus;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmo: %s\n", e.what());
    return kFailureStatus;
  } catch (...) {
    std::fprintf(stderr, "velmo: unexpected failure\n");
    return kFailureStatus;
  }
}
