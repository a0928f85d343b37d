#pragma once
// The script function ZvDeblur(clip, line=true, x=2, y=2, noise=-1.0, prior="sparse", iter=6)
// in host-free form: the checks of its arguments, with their messages, and the factory every
// host adapter builds its filter with. Its clip is checked by CheckInputClip
// (ScriptFunction::Deblur): any format the filters take, any size, frame- or field-based.

#include <memory>
#include <string>

#include "core/deblur/deblur_filter.h"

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
// "smooth" (any case), iter within 1..20. Throws FilterError with the first failing check's
// message; returns the settings otherwise.
DeblurSettings CheckDeblurArguments(const DeblurArguments& arguments);

// Checks the picture (CheckHasPicture) and the arguments (CheckDeblurArguments) and builds
// the filter of width x height channels; bottomUp: rows stored bottom-up (packed RGB). Throws
// FilterError.
std::unique_ptr<DeblurFilter> MakeDeblurFilter(int width, int height, bool bottomUp, bool line,
                                               int x, int y, double noise,
                                               const std::string& prior, int iter);

}  // namespace velmo
