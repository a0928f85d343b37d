#include "core/filter/argument_checks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/filter/filter_error.h"

namespace velmo {
namespace {

// A float argument is held to its range as the single-precision value the filter is built from,
// against the bounds in single precision. A literal reaches the checks in double precision from
// one host and already rounded to single precision from another; compared in double, 0.99 typed
// as a float would lie above 0.99 and be refused. Compared as floats, both forms of every
// bound the range includes pass, and the next float beyond a bound does not. The test is
// "inside", so NaN, which lies inside no range, is refused, and so is every value beyond the
// float range.
bool InRange(double value, float low, float high) {
  if (!(std::fabs(value) <= FLT_MAX)) return false;
  const float narrow = static_cast<float>(value);
  return narrow >= low && narrow <= high;
}

const char* NameOf(ScriptFunction function) {
  switch (function) {
    case ScriptFunction::Restore: return "ZvRestore";
    case ScriptFunction::Blur: return "ZvBlur";
    case ScriptFunction::Deblur: return "ZvDeblur";
  }
  return "";
}

}  // namespace

void CheckHasPicture(const char* function, int width, int height) {
  if (width < 1 || height < 1)
    ThrowFilterError("%s: the clip has no picture (width %d, height %d)", function, width,
                     height);
}

void CheckInputClip(ScriptFunction function, const std::optional<PictureFormat>& format,
                    const char* supportedExample, int width, int height, bool fieldBased) {
  const bool restore = function == ScriptFunction::Restore;
  const bool deblur = function == ScriptFunction::Deblur;
  const char* const name = NameOf(function);
  if (!format)
    ThrowFilterError("%s: This color format is not supported here",
                     function == ScriptFunction::Blur ? "zvBlur" : name);
  if (!IsSupportedFormat(*format))
    ThrowFilterError("%s: %s is not supported; use an 8-bit format such as %s", name,
                     DescribeFormat(*format).c_str(), supportedExample);
  CheckHasPicture(name, width, height);
  // ZvDeblur pads the picture itself and takes frames of any size, frame- or field-based.
  if (deblur) return;
  if (width % 4 != 0 || height % 4 != 0)
    throw FilterError(restore ? "ZvRestore:Frame width and height must be  divisible by 4"
                              : "ZvBlur:Frame width and height must be  divisible by 4");
  if (!fieldBased)
    throw FilterError(restore ? "ZvRestore:Input must be field separated. If separated use "
                                "assumefieldbased().If not please use assume framebased() and "
                                "separatefields()"
                              : "ZvBlur:Input must be fieldseparated.Please use assume "
                                "framebased() and separatefields()");
}

void CheckRestoreArguments(const RestoreArguments& a) {
  if (!InRange(a.wn, 0.0001f, 0.99f))
    throw FilterError("ZvRestore:  wn value must be between 0.0001 and 0.99 only");
  if (a.x < 0 || a.x > 50) throw FilterError("ZvRestore: value of x must be between zero and 50");
  if (a.y > 50 || a.y < -50)
    throw FilterError("ZvRestore: value of y must  be between  -50 and 50");
  if (a.line && a.x == 0 && a.y == 0)
    throw FilterError("ZvRestore: Only one of x and y can be zero");
  if (!InRange(a.scale, 0.000001f, 1000000.0f))
    throw FilterError("ZvZvRestore:scale should be between 0.000001 and 1000000");
  // The message names 39.99, but 40 itself is in the range.
  if (!InRange(a.fr, 0.01f, 40.0f))
    throw FilterError("ZvRestore: fr value must be between 0.01 and 39.99");
}

void CheckBlurArguments(const BlurArguments& a, int width, int height) {
  // Compared with the bounds rather than scaled, so no int value of x or y overflows.
  const int xLimit = width / 8;
  const int yLimit = height / 8;
  if (a.line) {
    if (a.x < 0 || a.x > xLimit) ThrowFilterError("ZvBlur: x must be between 0 and %d ", xLimit);
    if (a.y < -yLimit || a.y > yLimit)
      ThrowFilterError("ZvBlur: y must be between plus minus %d ", yLimit);
    if (a.x < 2 && a.y > -2 && a.y < 2)
      throw FilterError("ZvBlur: absolute value of only one of x or y can be less than 2 ");
  } else if (a.x < 1 || a.x > xLimit || a.x > yLimit) {
    ThrowFilterError("ZvBlur: x being radius must be between 1 and %d ",
                     std::min(width, height) / 8);
  }
  if (!InRange(a.spike, 0.0f, 0.5f))
    throw FilterError("ZvBlur:value of spike must be 0.0 to 0.5 only");
}

}  // namespace velmo
