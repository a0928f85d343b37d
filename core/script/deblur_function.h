#pragma once
// The script function ZvDeblur(clip, line=true, x=2, y=2, noise=-1.0, prior="sparse", iter=6,
// sigma=0.0, kernel="", chroma=true), Deblur in VapourSynth: its arguments, their checks and
// its description. It takes clips of any size, frame- or field-based.

#include <string>

#include "core/deblur/deblur_filter.h"
#include "core/script/function_description.h"

namespace velmo {

// The arguments as a script gives them, each defaulting to what a script that omits it gets.
struct DeblurArguments {
  bool line = true;
  double x = 2.0;
  double y = 2.0;
  double noise = -1.0;
  std::string prior = "sparse";
  int iter = 6;  // 0: the warm-started schedule
  double sigma = 0.0;
  std::string kernel;  // a file's path; empty: none
  bool chroma = true;
};

// Checks, in this order: x within 0..50, y within -50..50, a line's x and y not both 0 and a
// disk's radius x at least 1 (unless sigma is above 0), noise at most 255 (negative:
// estimated), prior "sparse" or "smooth" (any case), iter within 0..20, sigma within 0..20,
// and with a kernel line, x, y and sigma at their defaults; then reads the kernel file
// (ReadKernelFile). Throws CallError with the first failing check's message; returns the
// settings otherwise.
DeblurSettings CheckDeblurArguments(const DeblurArguments& arguments);

const FunctionDescription& DeblurFunction();

}  // namespace velmo
