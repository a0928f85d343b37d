#pragma once
// The --estimate-blur command: the blur of a clip, estimated from a few of
// its frames, and the script call that restores it.

#include "cli/options.h"
#include "core/deblur/blur_estimate.h"

#include <avisynth.h>

#include <string>
#include <vector>

namespace velmo {

// Frames the estimate reads when the clip has that many.
constexpr int kEstimateFrames = 5;

struct BlurEstimateReport {
  std::vector<int> frames;  // the frames estimated on, in order
  BlurSearchRange range;    // the candidates searched
  BlurVerdict verdict;
};

// Estimates the blur of clip on the luma of kEstimateFrames frames, searching
// range: spread evenly over first..last when lengthKnown, else the first ones
// from first on (up to last) that the input has. Throws Error when no frame
// could be read, the frames are too small for the range, or FFTW is missing.
BlurEstimateReport EstimateClipBlur(IScriptEnvironment& env, const PClip& clip,
                                    const BlurSearchRange& range, int first, int last,
                                    bool lengthKnown);

// The call restoring that blur: "ZvDeblur(x=6, y=2)", "ZvDeblur(line=false, x=4)".
std::string DeblurCall(const BlurShape& blur);

// script (may be empty) followed by the DeblurCall.
std::string RestoreScript(const std::string& script, const BlurShape& blur);

// The command line that restores the blur options' input was estimated to
// have: the same input and RestoreScript, into options' output (with its
// --format) or else an output of a format that carries the clip (vi).
std::string RestoreCommand(const Options& options, const VideoInfo& vi, const BlurShape& blur);

// What --estimate-blur prints: the range and frames searched, the estimate
// with its score and the runner-up (or that there is no confident one), and
// when confident the restoring command.
std::string DescribeBlurEstimate(const BlurEstimateReport& report, const std::string& command);

}  // namespace velmo
