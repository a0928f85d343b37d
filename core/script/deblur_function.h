#pragma once
// The script function ZvDeblur(clip, line=true, x=2, y=2, noise=-1.0, prior="sparse", iter=6),
// Deblur in VapourSynth: its arguments, their checks and its description. It takes clips of
// any size, frame- or field-based.

#include <string>

#include "core/deblur/deblur_filter.h"
#include "core/script/function_description.h"

namespace velmo {

// The arguments as a script gives them, each defaulting to what a script that omits it gets.
struct DeblurArguments {
  bool line = true;
  int x = 2;
  int y = 2;
  double noise = -1.0;
  std::string prior = "sparse";
  int iter = 6;
};

// Checks, in this order: x within 0..50, y within -50..50, a line's x and y not both 0, a
// disk's radius x at least 1, noise at most 255 (negative: estimated), prior "sparse" or
// "smooth" (any case), iter within 1..20. Throws CallError with the first failing check's
// message; returns the settings otherwise.
DeblurSettings CheckDeblurArguments(const DeblurArguments& arguments);

const FunctionDescription& DeblurFunction();

}  // namespace velmo
