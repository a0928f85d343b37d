/*
 * Turns a script's raw arguments into DeblurSettings and builds the filter from them. The picture
 * size is checked first, then the arguments, so the constructor's transform planning starts only
 * on values that passed.
 */
#include "core/deblur/deblur_arguments.h"

#include <cctype>

#include "core/filter/argument_checks.h"
#include "core/filter/filter_error.h"

namespace velmo {

namespace {

// Lowers text alone, so word must be given in lower case. Both must end together: "Sparse" matches
// "sparse", while "spars" stops at i = 5 with 'e' left over and fails.
bool SameWord(const std::string& text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    // tolower is undefined for negative char values other than EOF, hence the cast.
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return i == text.size() && word[i] == '\0';
}

}  // namespace

DeblurSettings CheckDeblurArguments(const DeblurArguments& a) {
  if (a.x < 0 || a.x > 50) throw FilterError("ZvDeblur: x must be between 0 and 50");
  if (a.y < -50 || a.y > 50) throw FilterError("ZvDeblur: y must be between -50 and 50");
  if (a.line && a.x == 0 && a.y == 0)
    throw FilterError("ZvDeblur: a line needs x or y other than 0");
  if (!a.line && a.x < 1) throw FilterError("ZvDeblur: a disk needs a radius x of at least 1");
  // Tested as "inside", so that a NaN is refused too.
  if (!(a.noise <= 255.0))
    throw FilterError(
        "ZvDeblur: noise must be at most 255 (a negative value estimates it on every frame)");
  DeblurSettings settings;
  if (SameWord(a.prior, "sparse")) {
    settings.prior = DeblurPrior::Sparse;
  } else if (SameWord(a.prior, "smooth")) {
    settings.prior = DeblurPrior::Smooth;
  } else {
    throw FilterError("ZvDeblur: prior must be \"sparse\" or \"smooth\"");
  }
  if (a.iter < 1 || a.iter > 20) throw FilterError("ZvDeblur: iter must be between 1 and 20");
  settings.line = a.line;
  settings.x = a.x;
  settings.y = a.y;
  // A negative value passes through unchanged: Filter reads the sign as the request to estimate.
  settings.noise = a.noise;
  settings.iterations = a.iter;
  return settings;
}

std::unique_ptr<DeblurFilter> MakeDeblurFilter(int width, int height, bool bottomUp, bool line,
                                               int x, int y, double noise,
                                               const std::string& prior, int iter) {
  CheckHasPicture("ZvDeblur", width, height);
  // Filled by position: the order must follow DeblurArguments' members, and swapped x and y would
  // still compile.
  const DeblurSettings settings = CheckDeblurArguments({line, x, y, noise, prior, iter});
  return std::make_unique<DeblurFilter>(width, height, bottomUp, settings);
}

}  // namespace velmo
