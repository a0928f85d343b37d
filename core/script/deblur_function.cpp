#include "core/script/deblur_function.h"

#include <cctype>
#include <optional>

#include "core/deblur/deblur_factory.h"
#include "core/script/module_functions.h"

namespace velmo {
namespace {

ArgumentValues ValuesOf(const DeblurArguments& a) {
  return {a.line, a.x, a.y, a.noise, a.prior, a.iter};
}

DeblurArguments ArgumentsOf(const ArgumentValues& v) {
  return {std::get<bool>(v[0]),   std::get<int>(v[1]),         std::get<int>(v[2]),
          std::get<double>(v[3]), std::get<std::string>(v[4]), std::get<int>(v[5])};
}

bool SameWord(const std::string& text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return i == text.size() && word[i] == '\0';
}

// The prior a script names, in any case; nullopt for any other word.
std::optional<DeblurPrior> PriorOf(const std::string& word) {
  if (SameWord(word, "sparse")) return DeblurPrior::Sparse;
  if (SameWord(word, "smooth")) return DeblurPrior::Smooth;
  return std::nullopt;
}

// After y: a line needs an extent, a disk a radius.
void CheckShape(const ArgumentValues& values, const ClipGeometry&) {
  const DeblurArguments a = ArgumentsOf(values);
  if (a.line && a.x == 0 && a.y == 0)
    ThrowCallError(DeblurFunction(), {"a line needs x or y other than 0"});
  if (!a.line && a.x < 1)
    ThrowCallError(DeblurFunction(), {"a disk needs a radius x of at least 1"});
}

// Only bounded above: any negative value asks for the estimate. Tested as "inside", so that
// a NaN is refused too.
void CheckNoise(const ArgumentValues& values, const ClipGeometry&) {
  if (!(std::get<double>(values[3]) <= 255.0))
    ThrowCallError(DeblurFunction(),
                   {"noise must be at most 255 (a negative value estimates it on every frame)"});
}

void CheckPrior(const ArgumentValues& values, const ClipGeometry&) {
  if (!PriorOf(std::get<std::string>(values[4])))
    ThrowCallError(DeblurFunction(), {"prior must be \"sparse\" or \"smooth\""});
}

}  // namespace

DeblurSettings CheckDeblurArguments(const DeblurArguments& a) {
  CheckArguments(DeblurFunction(), ValuesOf(a), {});
  DeblurSettings settings;
  settings.line = a.line;
  settings.x = a.x;
  settings.y = a.y;
  settings.noise = a.noise;
  settings.prior = *PriorOf(a.prior);
  settings.iterations = a.iter;
  return settings;
}

const FunctionDescription& DeblurFunction() {
  static const FunctionDescription function = {
      "ZvDeblur",
      "Deblur",
      "restores true motion or defocus blur",
      "An iterative solver that keeps edges sharp without ringing. Takes frame- and\n"
      "field-based clips of any size and colour format.\n",
      {LineParameter(),
       ParameterDescription{
           "x",
           ParameterType::Int,
           {"0 to 50 (a disk: at least 1)", "the line's horizontal extent, or the disk's radius"}}
           .WithRange(0, 50, {"x must be between 0 and 50"}),
       ParameterDescription{"y",
                            ParameterType::Int,
                            {"-50 to 50 (with line=true, x and y not both 0)",
                             "the line's vertical extent; not used by the disk"}}
           .WithRange(-50, 50, {"y must be between -50 and 50"})
           .WithCheck(CheckShape),
       ParameterDescription{
           "noise",
           ParameterType::Float,
           {"at most 255; negative: estimated on every frame", "the noise level, in 8-bit steps"}}
           .WithCheck(CheckNoise),
       ParameterDescription{
           "prior",
           ParameterType::String,
           {"\"sparse\" or \"smooth\"", "what the picture's edges are taken to be like"}}
           .WithCheck(CheckPrior),
       ParameterDescription{
           "iter", ParameterType::Int, {"1 to 20", "solver iterations: more is sharper and slower"}}
           .WithRange(1, 20, {"iter must be between 1 and 20"})},
      [] { return ValuesOf(DeblurArguments{}); },
      [](const ArgumentValues& values,
         const ClipGeometry& clip) -> std::unique_ptr<const ChannelFilter> {
        return MakeDeblurFilter(ArgumentsOf(values), clip);
      },
      {},
      {},
      nullptr,
  };
  return function;
}

}  // namespace velmo
