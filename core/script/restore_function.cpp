/*
 * Describes ZvRestore as data: its parameters with their ranges and refusals, and the two
 * callbacks that give the defaults and build the filter. Arguments travel either as a
 * RestoreArguments or as a positional list, and two converters translate between them. A direct
 * caller's struct is flattened and checked against the same description, so the limits are written
 * once.
 */
#include "core/script/restore_function.h"

#include "core/filter/restore_filter.h"
#include "core/script/module_functions.h"

namespace velmo {
namespace {

// The positions must match the parameter list in RestoreFunction: line, wn, x, y, scale, fr. A new
// argument has to be added at the same place here, in ArgumentsOf and in that list.
ArgumentValues ValuesOf(const RestoreArguments& a) {
  return {a.line, a.wn, a.x, a.y, a.scale, a.fr};
}

// Inverse of ValuesOf. Each std::get must name the type held at that position, double for the
// Float parameters; the list needs at least six values.
RestoreArguments ArgumentsOf(const ArgumentValues& v) {
  return {std::get<bool>(v[0]), std::get<double>(v[1]), std::get<int>(v[2]),
          std::get<int>(v[3]),  std::get<double>(v[4]), std::get<double>(v[5])};
}

// After y: a line needs an extent.
void CheckLineExtent(const ArgumentValues& values, const ClipGeometry&) {
  const RestoreArguments a = ArgumentsOf(values);
  // With line=true, x=0 and y=5 pass, but x=0 and y=0 are refused. A disk passes whatever x and y
  // are, so radius 0 is not refused here.
  if (a.line && a.x == 0 && a.y == 0)
    ThrowCallError(RestoreFunction(), {"only one of x and y can be zero",
                                       "ZvRestore: Only one of x and y can be zero"});
}

}  // namespace

void CheckRestoreArguments(const RestoreArguments& arguments) {
  // No check of ZvRestore's depends on the picture size.
  CheckArguments(RestoreFunction(), ValuesOf(arguments), {});
}

// The static is built on the first call. CheckLineExtent calls back into this function for its
// refusal, so it must not run while the list is being built: re-entering the initialisation is
// undefined.
const FunctionDescription& RestoreFunction() {
  static const FunctionDescription function = {
      "ZvRestore",
      "Restore",
      "undoes a known motion or defocus blur",
      "A regularised, tapered inverse filter in the frequency domain. Takes\n"
      "field-based clips of 8 to 16 bits or float whose width and height are multiples\n"
      "of 4; filters the luma of YUV and the colour channels of RGB, and copies chroma\n"
      "and alpha.\n",
      {LineParameter(),
       ParameterDescription{
           "wn", ParameterType::Float, {"0.0001 to 0.99", "regularisation: higher is smoother"}}
           .WithRange(0.0001, 0.99,
                      {"wn value must be between 0.0001 and 0.99 only",
                       "ZvRestore:  wn value must be between 0.0001 and 0.99 only"}),
       ParameterDescription{"x",
                            ParameterType::Int,
                            {"0 to 50", "the line's horizontal extent, or the disk's radius"}}
           .WithRange(0, 50,
                      {"value of x must be between zero and 50",
                       "ZvRestore: value of x must be between zero and 50"}),
       ParameterDescription{"y",
                            ParameterType::Int,
                            {"-50 to 50 (with line=true, x and y not both 0)",
                             "the line's vertical extent; not used by the disk"}}
           .WithRange(-50, 50,
                      {"value of y must be between -50 and 50",
                       "ZvRestore: value of y must  be between  -50 and 50"})
           .WithCheck(CheckLineExtent),
       ParameterDescription{
           "scale",
           ParameterType::Float,
           {"0.000001 to 1000000",
            "gain of the result (velmo --measure-gain finds the one keeping the brightness)"}}
           .WithRange(0.000001, 1000000,
                      {"scale should be between 0.000001 and 1000000",
                       "ZvZvRestore:scale should be between 0.000001 and 1000000"}),
       // The refusal names 39.99, but 40 itself is in the range.
       ParameterDescription{
           "fr",
           ParameterType::Float,
           {"0.01 to 40, and at least 1 pixel on each side",
            "enlargement of each dimension of the transform, in percent of the smaller side:\n"
            "      fr x the smaller side / 200 pixels (rounded down) on each side, which is\n"
            "      also the radius the restoring kernel is tapered to"}}
           .WithRange(0.01, 40,
                      {"fr value must be between 0.01 and 39.99",
                       "ZvRestore: fr value must be between 0.01 and 39.99"})},
      [] { return ValuesOf(RestoreArguments{}); },
      [](const ArgumentValues& values,
         const ClipGeometry& clip) -> std::unique_ptr<const ChannelFilter> {
        // The range of fr alone does not ensure a border of 1 pixel: 0.4 is in range, but a
        // smaller side of 480 gives 0.4 x 480 / 200 = 0.96, rounded down to 0. That limit depends
        // on the clip, hence its geometry is passed along.
        return MakeRestoreFilter(ArgumentsOf(values), clip);
      },
      {"frame width and height must be divisible by 4",
       "ZvRestore:Frame width and height must be  divisible by 4"},
      {"input must be field separated. If separated use assumefieldbased().If not please use "
       "assume framebased() and separatefields()",
       "ZvRestore:Input must be field separated. If separated use assumefieldbased().If not "
       "please use assume framebased() and separatefields()"},
      nullptr,
  };
  return function;
}

}  // namespace velmo
