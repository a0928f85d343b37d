/*
 * Describes the blur function to the script hosts and checks its arguments. ValuesOf and
 * ArgumentsOf turn BlurArguments into positional ArgumentValues and back, and their order must
 * match the parameter table. CheckArguments walks that table and calls CheckExtent at y, before
 * spike's range is tested; a refusal there goes back to BlurFunction() for the name in its
 * message. The table's make function hands the typed arguments to MakeBlurFilter.
 */
#include "core/script/blur_function.h"

#include <algorithm>

#include "core/filter/blur_filter.h"
#include "core/script/module_functions.h"

namespace velmo {
namespace {

ArgumentValues ValuesOf(const BlurArguments& a) { return {a.line, a.x, a.y, a.spike}; }

// std::get throws std::bad_variant_access when a slot holds another type, so the type read from
// each slot must match its ParameterType.
BlurArguments ArgumentsOf(const ArgumentValues& v) {
  return {std::get<bool>(v[0]), std::get<int>(v[1]), std::get<int>(v[2]), std::get<double>(v[3])};
}

// After y: the extent's limits follow the picture size. Compared with the bounds rather than
// scaled, so no int value of x or y overflows.
void CheckExtent(const ArgumentValues& values, const ClipGeometry& clip) {
  const BlurArguments a = ArgumentsOf(values);
  // Integer division rounds down: a 720x576 picture gives 90 and 72, and one under 8 samples wide
  // gives 0.
  const int xLimit = clip.width / 8;
  const int yLimit = clip.height / 8;
  if (a.line) {
    if (a.x < 0 || a.x > xLimit)
      ThrowCallError(BlurFunction(),
                     {"x must be between 0 and %d", "ZvBlur: x must be between 0 and %d "}, xLimit);
    if (a.y < -yLimit || a.y > yLimit)
      ThrowCallError(
          BlurFunction(),
          {"y must be between plus minus %d", "ZvBlur: y must be between plus minus %d "}, yLimit);
    // x is known to be at least 0 by now, so only y is tested on both sides: x=1, y=-2 passes,
    // x=1, y=1 does not.
    if (a.x < 2 && a.y > -2 && a.y < 2)
      ThrowCallError(BlurFunction(),
                     {"absolute value of only one of x or y can be less than 2",
                      "ZvBlur: absolute value of only one of x or y can be less than 2 "});
  } else if (a.x < 1 || a.x > xLimit || a.x > yLimit) {
    // The smaller side divided by 8 equals the smaller of the two limits, so the number shown is
    // the bound tested: 72 for 720x576.
    ThrowCallError(BlurFunction(),
                   {"x being radius must be between 1 and %d",
                    "ZvBlur: x being radius must be between 1 and %d "},
                   std::min(clip.width, clip.height) / 8);
  }
}

}  // namespace

void CheckBlurArguments(const BlurArguments& arguments, int width, int height) {
  // CheckExtent reads only the width and height, so bottomUp can be false here.
  CheckArguments(BlurFunction(), ValuesOf(arguments), {width, height, false});
}

const FunctionDescription& BlurFunction() {
  // Built on the first call and then shared, so references to it stay valid between calls.
  static const FunctionDescription function = {
      "ZvBlur",
      "Blur",
      "applies a motion or defocus blur",
      "Takes the clips ZvRestore takes; the limits of x and y follow the picture size.\n",
      {LineParameter(),
       ParameterDescription{"x",
                            ParameterType::Int,
                            {"line: 0 to width/8; disk: 1 to min(width, height)/8",
                             "the line's horizontal extent, or the disk's radius"}},
       ParameterDescription{"y",
                            ParameterType::Int,
                            {"line: -(height/8) to height/8 (|x| or |y| at least 2); disk: any",
                             "the line's vertical extent; not used by the disk"}}
           .WithCheck(CheckExtent),
       ParameterDescription{
           "spike", ParameterType::Float, {"0.0 to 0.5", "weight added to the centre of the disk"}}
           .WithRange(0.0, 0.5,
                      {"value of spike must be 0.0 to 0.5 only",
                       "ZvBlur:value of spike must be 0.0 to 0.5 only"})},
      [] { return ValuesOf(BlurArguments{}); },
      [](const ArgumentValues& values,
         const ClipGeometry& clip) -> std::unique_ptr<const ChannelFilter> {
        return MakeBlurFilter(ArgumentsOf(values), clip);
      },
      {"frame width and height must be divisible by 4",
       "ZvBlur:Frame width and height must be  divisible by 4"},
      {"input must be fieldseparated.Please use assume framebased() and separatefields()",
       "ZvBlur:Input must be fieldseparated.Please use assume framebased() and "
       "separatefields()"},
      "zvBlur",
  };
  return function;
}

}  // namespace velmo
