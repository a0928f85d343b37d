// The velmo tool: runs a script of the module's and the runtime's functions
// over video from files, pipes or the test card.
#include "cli/clip_info.h"
#include "cli/demo.h"
#include "cli/estimate_blur.h"
#include "cli/fftw_library.h"
#include "cli/function_help.h"
#include "cli/gain_measure.h"
#include "cli/interrupt.h"
#include "cli/io/input_factory.h"
#include "cli/module_path.h"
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
#include <string>

namespace velmo {
namespace {

// Returned for errors in the options and in the script's syntax; other errors caught in main give
// kFailureStatus.
constexpr int kUsageStatus = 2;

// The script of options applied to their input, and all that the result
// needs alive; the script is parsed before anything is loaded or opened.
struct ScriptResult {
  // Members are initialised in the order of their declaration, not of this list, so the two must
  // agree: the source needs the input and the session's environment, and the clip needs the
  // session, the parsed script and the source. Destruction runs the other way, so the clip is
  // released before the source, the input and the session it came from.
  explicit ScriptResult(const Options& options)
      : script(ParseScript(options.script)),
        session(options.plugin, ToolWisdomPlace(options), false),
        input(OpenInput({options.input, options.raw})),
        source(*input, session.env()),
        clip(session.Apply(script, source.MakeClip())),
        lengthKnown(input->Info().num_frames != kUnknownFrameCount) {}

  const Script script;
  Session session;
  const std::unique_ptr<Input> input;
  SharedSource source;
  const PClip clip;
  const bool lengthKnown;
};

// Only the clip's VideoInfo is asked for here; this function requests no frame of the result.
void RunInfo(const Options& options) {
  ScriptResult result(options);
  result.session.SaveWisdom();
  std::fputs(DescribeClip(result.clip->GetVideoInfo(), result.lengthKnown).c_str(), stdout);
}

void RunMeasureGain(const Options& options) {
  const Script script = ParseScript(options.script);
  Session session(options.plugin, ToolWisdomPlace(options), false);
  const std::unique_ptr<Input> input = OpenInput({options.input, options.raw});
  // The input serves only for its Info, so MeasureGain is given its size and format but none of
  // its pictures.
  const GainReport report = MeasureGain(session.env(), script, input->Info());
  session.SaveWisdom();
  const std::string note = report.saturated ? " (" + SaturationNote(report) + ")" : "";
  std::printf("gain at the centre: %.6g%s\n", report.gain, note.c_str());
  if (report.adjustable) {
    std::printf("scale keeping the mean brightness: %.6g (the script's scale: %.6g)\n",
                report.keepingScale, report.scale);
  } else {
    std::printf("the script has no ZvRestore call whose scale could keep the brightness\n");
  }
}

// Estimates the blur of the script's result; returns the report's text and,
// when the estimate is confident, the script that restores it.
struct Estimate {
  std::string report;
  std::string restoreScript;  // empty without a confident estimate
};

// Everything opened for the estimate lives in the local result and is gone on return, so a later
// RunVideo opens the input afresh.
Estimate EstimateBlurOf(const Options& options) {
  ScriptResult result(options);
  const VideoInfo& vi = result.clip->GetVideoInfo();
  // The same options choose the frames here as in a normal run, so --start and --end narrow the
  // estimate too.
  const FrameRange range = ChooseRange(options, vi.num_frames, result.lengthKnown);
  BlurSearchRange searched;
  // A line extent above 0 means --estimate-range was given: it sets both extents together, each at
  // least 1. Otherwise the default BlurSearchRange applies.
  if (options.estimateLine > 0) searched = {options.estimateLine, options.estimateDisk};
  const BlurEstimateReport report = EstimateClipBlur(
      result.session.env(), result.clip, searched, range.first, range.last, result.lengthKnown);
  // Checked after the frames have been read and before anything is reported, so an input found
  // changed meanwhile yields no estimate.
  result.input->CheckUnchanged();
  result.session.SaveWisdom();
  const BlurShape& blur = report.verdict.winner.blur;
  Estimate estimate;
  estimate.report = DescribeBlurEstimate(report, RestoreCommand(options, vi, blur));
  // Left empty without confidence; EstimateAndRestore takes the empty script as its signal to
  // stop.
  if (report.verdict.confident) estimate.restoreScript = RestoreScript(options.script, blur);
  return estimate;
}

void RunEstimateBlur(const Options& options) {
  std::fputs(EstimateBlurOf(options).report.c_str(), stdout);
}

// --estimate-blur with -o: the report on stderr, then the input restored
// with the estimate into the output.
int EstimateAndRestore(const Options& options) {
  // Before the estimate reads the input through.
  CheckOutputOf(options);
  const Estimate estimate = EstimateBlurOf(options);
  std::fputs(estimate.report.c_str(), stderr);
  // The report is already on stderr by now, so the user sees the candidates even when the command
  // fails here.
  if (estimate.restoreScript.empty()) {
    throw Error("velmo: no confident estimate of the blur, so nothing was written");
  }
  // A copy keeps the output, frame range, threads and other settings; only the command and the
  // script change.
  Options restore = options;
  restore.mode = Mode::Run;
  restore.script = estimate.restoreScript;
  return RunVideo(restore);
}

void RunDemoCommand(const Options& options) {
  Session session(options.plugin, ToolWisdomPlace(options), true);
  const DemoResult result = RunDemo(session.env(), options.demoOutput);
  session.SaveWisdom();
  std::printf("blurred:  PSNR %.2f dB against the test card\n", result.blurredPsnr);
  std::printf("restored: PSNR %.2f dB against the test card (ZvRestore scale %.6g)\n",
              result.restoredPsnr, result.scale);
  std::printf("wrote %s: test card, blurred and restored side by side\n",
              options.demoOutput.c_str());
}

// The version, and what this run would load: the module and FFTW.
void PrintVersion() {
  std::printf("velmo %s\n", VELMO_VERSION);
  const std::string module = FindDefaultModule();
  if (module.empty()) {
    // The name is pasted into the format string, so VELMO_MODULE_NAME has to be a string literal
    // without a percent sign.
    std::printf("module: " VELMO_MODULE_NAME " not found beside velmo; give it with --plugin PATH\n");
  } else {
    std::printf("module: %s\n", module.c_str());
  }
  if (const FftwLibrary* fftw = FindFftwLibrary()) {
    const char* version = fftw->fftw.optional.fftwf_version;
    // The version pointer can be null or point to an empty text; both print as "version unknown".
    std::printf("FFTW: %s (%s)%s\n", version && *version ? version : "version unknown",
                fftw->fftw.library.FilePath().c_str(),
                fftw->threads.fftwf_make_planner_thread_safe ? ", with thread support" : "");
  } else {
    std::printf("FFTW: not loaded: %s\n", FftwLibraryProblem().c_str());
  }
}

// The commands that print their results on stdout, and fail when it cannot
// take them.
int RunReport(const Options& options) {
  switch (options.mode) {
    case Mode::Help:
      if (options.helpTopic.empty()) {
        std::fputs((UsageText() + FunctionListText()).c_str(), stdout);
      } else {
        // The lookup cannot give null here: ParseOptions has refused any topic that
        // FindFunctionHelp does not know.
        std::fputs(FunctionHelpText(*FindFunctionHelp(options.helpTopic)).c_str(), stdout);
      }
      break;
    case Mode::Version:
      PrintVersion();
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
    // Only Mode::Demo is left for this branch, since Run sends Mode::Run to RunVideo.
    default:
      RunDemoCommand(options);
      break;
  }
  // Output to a file or pipe is buffered, so a full disk may show only at the flush; ferror
  // catches a write that failed earlier. Without this the command would report success for lost
  // output.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw Error("velmo: cannot write to standard output");
  }
  return kSuccessStatus;
}

// Splits the commands in two: those that only print go to RunReport, while those that process
// video get the interrupt handling first. --estimate-blur belongs to the first kind alone and to
// the second with -o.
int Run(const Options& options) {
  const bool restoring = options.mode == Mode::EstimateBlur && !options.output.empty();
  if (options.mode != Mode::Run && !restoring) return RunReport(options);
  CatchInterrupts();
  return restoring ? EstimateAndRestore(options) : RunVideo(options);
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
  using namespace velmo;
  IgnoreWriteSignals();
  Options options;
  try {
    // Parsed in a try block of its own, so that only option errors get the hint about --help.
    options = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "velmo: %s\nTry 'velmo --help' for more information.\n", e.what());
    return kUsageStatus;
  }
  try {
    return Run(options);
  } catch (const ScriptSyntaxError& e) {
    // The text is printed without a "velmo: " prefix here and for Error, because those messages
    // bring their own subject, such as the input's name.
    std::fprintf(stderr, "%s\n", e.what());
    return kUsageStatus;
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
