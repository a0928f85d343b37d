/*
 * Picks a few frames of a clip, feeds their luma to a BlurEstimator and turns the verdict into
 * text. EstimateClipBlur gathers the report, RestoreCommand builds a shell command around the
 * deblurring call, and DescribeBlurEstimate joins the two, printing the command only for a
 * confident verdict. Samples go in at the format's own scale together with a factor to 8-bit
 * levels, so different bit depths are judged alike.
 */
#include "cli/estimate_blur.h"

#include "cli/frame_luma.h"
#include "cli/shared_source.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velmo {
namespace {

// The frames to estimate on in first..last, spread evenly: the middles of
// equal parts.
std::vector<int> SpreadFrames(int first, int last) {
  // Counted in long long so that a range reaching up to the largest int does not overflow. For 0
  // to 99 the five parts are 20 frames long and give 10, 30, 50, 70 and 90; a clip of three frames
  // gives 0, 1 and 2, with no frame twice.
  const long long count = static_cast<long long>(last) - first + 1;
  const long long n = count < kEstimateFrames ? count : kEstimateFrames;
  std::vector<int> frames;
  for (long long i = 0; i < n; ++i)
    frames.push_back(static_cast<int>(first + (2 * i + 1) * count / (2 * n)));
  return frames;
}

// word as the shell reads it back: bare when it holds nothing the shell
// treats specially, else in single quotes.
std::string ShellWord(const std::string& word) {
  // An empty word must be quoted too, or the shell would drop the argument altogether.
  bool plain = !word.empty();
  for (char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string("_-+./:,=@%").find(c) != std::string::npos;
    plain = plain && safe;
  }
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
  // added and the string opened again: a'b becomes 'a'\''b'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// 8-bit levels per unit of a format's samples, as FrameLuma gives them.
double LevelsPerUnit(PixelFormat format) {
  if (IsFloatSamples(format)) return 255.0;
  // The largest sample value maps to 255: the factor is 1 for 8 bits and 255 / 1023, about 0.249,
  // for 10 bits.
  return 255.0 / ((1 << SampleBits(format)) - 1);
}

std::string Fixed2(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

BlurEstimateReport EstimateClipBlur(IScriptEnvironment& env, const PClip& clip,
                                    const BlurSearchRange& range, int first, int last,
                                    bool lengthKnown) {
  const VideoInfo& vi = clip->GetVideoInfo();
  BlurEstimateReport report;
  std::vector<int> wanted;
  if (lengthKnown) {
    if (last < first) throw Error("velmo: --estimate-blur: the script's result has no frames");
    wanted = SpreadFrames(first, last);
  } else {
    // Without a known length there is no range to spread over, so consecutive frames are taken
    // from first on. The difference n - first is compared, which avoids adding to a first near the
    // top of int.
    for (int n = first; n - first < kEstimateFrames && n <= last; ++n) wanted.push_back(n);
  }
  try {
    BlurEstimator estimator(vi.width, vi.height, range);
    report.range = estimator.range();
    const double levelsPerUnit = LevelsPerUnit(FormatOf(vi));
    for (int n : wanted) {
      PVideoFrame frame;
      try {
        frame = clip->GetFrame(n, &env);
      } catch (const EndOfInput&) {
        // The input ending early is no failure as long as one frame was read; the estimate then
        // rests on the frames gathered so far.
        break;
      }
      const std::vector<float> luma = FrameLuma(frame, vi);
      estimator.AddPicture(luma.data(), vi.width, levelsPerUnit);
      report.frames.push_back(n);
    }
    if (report.frames.empty()) {
      throw Error("velmo: --estimate-blur: the input ended before frame " + std::to_string(first));
    }
    report.verdict = estimator.Estimate();
  } catch (const std::invalid_argument& e) {
    throw Error(std::string("velmo: --estimate-blur: ") + e.what());
  } catch (const Error&) {
    // This handler stands before the one for runtime_error so that an Error, which already carries
    // its full message, is not given the prefix a second time.
    throw;
  } catch (const std::runtime_error& e) {
    throw Error(std::string("velmo: --estimate-blur: ") + e.what());
  }
  return report;
}

std::string DeblurCall(const BlurShape& blur) {
  if (!blur.line) return "ZvDeblur(line=false, x=" + FormatBlurSize(blur.x) + ")";
  return "ZvDeblur(x=" + FormatBlurSize(blur.x) + ", y=" + FormatBlurSize(blur.y) + ")";
}

std::string RestoreScript(const std::string& script, const BlurShape& blur) {
  // The dot chains the call onto the script's result, so it is left out when there is no script to
  // chain onto.
  return script.empty() ? DeblurCall(blur) : script + "." + DeblurCall(blur);
}

// The first rule that fits names the output: the user's own path, "-" when the input is stdin,
// out.raw for raw input, out.png for RGB, and out.y4m for the rest. So raw input from stdin gives
// "-", not out.raw. An explicit --format is repeated after whichever name was chosen.
std::string RestoreCommand(const Options& options, const VideoInfo& vi, const BlurShape& blur) {
  std::string output = "out.y4m";
  if (!options.output.empty()) {
    output = ShellWord(options.output);
  } else if (options.input == "-") {
    output = "-";
  } else if (!options.raw.empty()) {
    output = "out.raw";
  } else if (IsRgbFamily(FormatOf(vi))) {
    output = "out.png";
  }
  switch (options.format) {
    case OutputFormat::Y4m:
      output += " --format y4m";
      break;
    case OutputFormat::Raw:
      output += " --format raw";
      break;
    case OutputFormat::Png:
      output += " --format png";
      break;
    case OutputFormat::Auto:
      break;
  }
  std::string command = "velmo ";
  if (!options.raw.empty()) command += "--raw " + ShellWord(options.raw) + " ";
  // The script always ends up in quotes here, because the parentheses of the call are not among
  // ShellWord's plain characters.
  return command + "-i " + ShellWord(options.input) + " -o " + output + " " +
         ShellWord(RestoreScript(options.script, blur));
}

std::string DescribeBlurEstimate(const BlurEstimateReport& report, const std::string& command) {
  std::string frames;
  for (int n : report.frames) frames += (frames.empty() ? "" : ", ") + std::to_string(n);
  const BlurVerdict& v = report.verdict;
  std::string text = "searched: lines with max(x, |y|) up to " +
                     std::to_string(report.range.maxLine) + " and disks of radius 1 to " +
                     std::to_string(report.range.maxDisk) + " in steps of 0.5, in the luma of frame" +
                     (report.frames.size() == 1 ? " " : "s ") + frames + "\n";
  const std::string scores = "score " + Fixed2(v.winner.score) + ", " + std::to_string(v.agreeing) +
                             " of " + std::to_string(v.pictures) + " frames agree; next " +
                             DescribeBlur(v.runnerUp.blur) + ", " + Fixed2(v.runnerUp.score);
  if (!v.confident) {
    // The figures at the zeros are printed only when aboveNoise is finite, as infinity or NaN
    // would tell the reader nothing.
    const std::string zeros =
        std::isfinite(v.zeros.aboveNoise)
            ? "; power at its zeros " + Fixed2(v.zeros.aboveNoise) + " decades above the noise, " +
                  Fixed2(v.zeros.belowTrend) + " below the trend"
            : "";
    return text + "blur: no confident estimate (best " + DescribeBlur(v.winner.blur) + ", " +
           scores + zeros + ")\n" + "a confident estimate scores at least " +
           Fixed2(kConfidentScore) +
           ", comes first on most frames, and leaves the power at its zeros within " +
           Fixed2(kZeroFloorDecades) + " decades of the noise or " + Fixed2(kDeepZeroDecades) +
           " below the trend; the clip may be sharp, flat, very noisy or periodic, or blurred "
           "beyond the range searched\n";
  }
  text += "blur: " + DescribeBlur(v.winner.blur) + " (" + scores + ")\n";
  // A blur longer than the range shares every other zero with one about half
  // as long, so an estimate at the range's end may be such a half.
  const BlurShape& w = v.winner.blur;
  // A line is measured by its longer side and a disk by its radius, each against its own limit.
  // With maxLine 16, a line of x=16, y=3 lies at the end and the hint suggests 32, or
  // kMaxEstimateExtent if that is smaller. A range already reaching kMaxEstimateExtent gets no
  // hint, since it could not be widened.
  const int end = w.line ? report.range.maxLine : report.range.maxDisk;
  const bool atEdge =
      (w.line ? std::max(w.x, std::abs(w.y)) : w.x) == end && end < kMaxEstimateExtent;
  if (atEdge) {
    text += "the estimate is at the end of the range searched, so the blur may be about twice as "
            "long: try --estimate-range " +
            std::to_string(std::min(2 * report.range.maxLine, kMaxEstimateExtent)) + "," +
            std::to_string(std::min(2 * report.range.maxDisk, kMaxEstimateExtent)) + "\n";
  }
  return text + "restore with: " + command + "\n";
}

}  // namespace velmo
