/*
 * Describes the deblur function to the script hosts and turns its arguments into DeblurSettings.
 * The checks hang on the parameter table in DeblurFunction and run in table order, so a check can
 * see later values that have not been tested yet. CheckDeblurArguments runs that walk, then reads
 * the kernel file and fills the settings. A kernel rules out the shape's arguments in two ways:
 * CheckKernel compares values with the defaults, while the exclusion entry looks at which
 * arguments the call gave.
 */
#include "core/script/deblur_function.h"

#include <cctype>
#include <optional>

#include "core/deblur/deblur_factory.h"
#include "core/deblur/kernel_file.h"
#include "core/script/module_functions.h"

namespace velmo {
namespace {

// The slot order is that of the parameter table. CheckNoise, CheckPrior and the exclusion entry
// name slots by number (3, 4, and 7 against 0, 1, 2, 6), so an argument inserted in the middle
// means changing those too.
ArgumentValues ValuesOf(const DeblurArguments& a) {
  return {a.line, a.x, a.y, a.noise, a.prior, a.iter, a.sigma, a.kernel, a.chroma};
}

DeblurArguments ArgumentsOf(const ArgumentValues& v) {
  return {std::get<bool>(v[0]),   std::get<double>(v[1]),      std::get<double>(v[2]),
          std::get<double>(v[3]), std::get<std::string>(v[4]), std::get<int>(v[5]),
          std::get<double>(v[6]), std::get<std::string>(v[7]), std::get<bool>(v[8])};
}

// Only text is lowered, so word must be in lower case. Both must end together: "spars" stops at i
// = 5 with the 'e' of "sparse" left over and does not match.
bool SameWord(const std::string& text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    // tolower is undefined for negative values other than EOF, which a byte above 127 can give as
    // a plain char, hence the cast.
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

// The single precision the hosts may deliver a float in, and the filter draws with.
double Single(double value) { return static_cast<float>(value); }

// After y: a line needs an extent, a disk a radius, unless a Gaussian blurs on its own.
void CheckShape(const ArgumentValues& values, const ClipGeometry&) {
  const DeblurArguments a = ArgumentsOf(values);
  // The range of sigma is tested later in the table: 30 passes here and is refused there, while a
  // negative value goes on to the shape tests.
  if (a.sigma > 0.0) return;
  // Tested after rounding: x=1e-50 with y=0 becomes 0 in single precision and would leave a line
  // without extent.
  if (a.line && Single(a.x) == 0.0 && Single(a.y) == 0.0)
    ThrowCallError(DeblurFunction(), {"a line needs x or y other than 0"});
  // 0.99999999 rounds to 1.0 as a float and so is accepted as a radius of 1.
  if (!a.line && Single(a.x) < 1.0)
    ThrowCallError(DeblurFunction(), {"a disk needs a radius x of at least 1"});
}

constexpr CallMessage kKernelIsTheWholeBlur = {
    "a kernel is the whole blur: give no line, x, y or sigma with it"};

// A kernel is the whole PSF: the shape's arguments stay at their defaults (a call that names
// them at all is refused by the function's exclusion).
void CheckKernel(const ArgumentValues& values, const ClipGeometry&) {
  const DeblurArguments a = ArgumentsOf(values);
  const DeblurArguments defaults;
  // Covers calls that reach the checks with no record of which arguments were given, as from
  // CheckDeblurArguments. The defaults 2 and 0 are exact in single precision, so a host's rounding
  // cannot make them differ.
  if (!a.kernel.empty() && (a.line != defaults.line || a.x != defaults.x ||
                            a.y != defaults.y || a.sigma != defaults.sigma))
    ThrowCallError(DeblurFunction(), kKernelIsTheWholeBlur);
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
  // An empty ClipGeometry is enough, because none of this function's checks reads the clip.
  CheckArguments(DeblurFunction(), ValuesOf(a), {});
  DeblurSettings settings;
  settings.shape = {a.line, Single(a.x), Single(a.y), Single(a.sigma)};
  if (!a.kernel.empty()) {
    try {
      // Read only once every argument has passed, so a refused value is reported before the file
      // is opened.
      settings.kernel = ReadKernelFile(a.kernel);
    } catch (const std::runtime_error& e) {
      // The reader's text goes in through "%s", so that a percent sign in it is not taken for a
      // conversion.
      ThrowCallError(DeblurFunction(), {"%s"}, e.what());
    }
  }
  settings.chroma = a.chroma;
  settings.noise = a.noise;
  // CheckPrior has refused every word PriorOf does not know, so the optional holds a value here.
  settings.prior = *PriorOf(a.prior);
  settings.iterations = a.iter;
  // Comes last because SparseGain is given the settings filled in above.
  settings.sparseGain = SparseGain(settings);
  return settings;
}

const FunctionDescription& DeblurFunction() {
  // The fields are filled by position. After the make function, the two empty messages mean no
  // refusal by size or field type, and the null keeps avisynthName for the unknown-format message.
  static const FunctionDescription function = {
      "ZvDeblur",
      "Deblur",
      "restores true motion or defocus blur",
      "An iterative solver that keeps edges sharp without ringing. Takes frame- and\n"
      "field-based clips of any size and colour format. The blur is a line (motion) or\n"
      "a disk (defocus) of any real size, with a lens's Gaussian if sigma is given, or\n"
      "a kernel read from a file. Restores the chroma of YUV too (chroma=false copies\n"
      "it).\n",
      {LineParameter(),
       ParameterDescription{"x",
                            ParameterType::Float,
                            {"0 to 50 (a disk: at least 1)",
                             "the line's horizontal extent, or the disk's radius, in samples; "
                             "fractions allowed (x=3.5 is an 8-sample motion)"}}
           .WithRange(0, 50, {"x must be between 0 and 50"}),
       ParameterDescription{"y",
                            ParameterType::Float,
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
           "iter",
           ParameterType::Int,
           {"0 to 20",
            "0: a smooth start, then 3 rounds (the fastest, as sharp as 6 from the data); 1 to "
            "20: that many rounds from the data, more sharper and slower"}}
           .WithRange(0, 20, {"iter must be between 0 and 20"}),
       ParameterDescription{"sigma",
                            ParameterType::Float,
                            {"0 to 20",
                             "a lens's Gaussian blur added to the line or disk, its standard "
                             "deviation in samples (line=false, x=0: the Gaussian alone)"}}
           .WithRange(0, 20, {"sigma must be between 0 and 20"}),
       ParameterDescription{"kernel",
                            ParameterType::String,
                            {"a file: a grey PNG of 8 or 16 bits or a text matrix, at most 127x127",
                             "a blur of one's own, centred at its middle; replaces line, x, y "
                             "and sigma"}}
           .WithCheck(CheckKernel),
       ParameterDescription{"chroma",
                            ParameterType::Bool,
                            {"true or false",
                             "restore the chroma of YUV too (false: copied unchanged)"}}},
      [] { return ValuesOf(DeblurArguments{}); },
      [](const ArgumentValues& values,
         const ClipGeometry& clip) -> std::unique_ptr<const ChannelFilter> {
        return MakeDeblurFilter(ArgumentsOf(values), clip);
      },
      {},
      {},
      nullptr,
      // kernel against line, x, y and sigma.
      {{7, {0, 1, 2, 6}, kKernelIsTheWholeBlur}},
  };
  return function;
}

}  // namespace velmo
