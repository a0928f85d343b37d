/*
 * Turns an input clip that a script function cannot take into an exception, testing the format,
 * then the picture's size, then the two refusals the function's description may carry. The order
 * counts: the format is read only after the empty case has thrown, and the first failing test
 * decides the message.
 */
#include "core/filter/argument_checks.h"

#include <string>

#include "core/filter/filter_error.h"

namespace velmo {

void CheckHasPicture(const char* function, int width, int height) {
  if (width < 1 || height < 1)
    ThrowFilterError("%s: the clip has no picture (width %d, height %d)", function, width,
                     height);
}

void CheckInputClip(const FunctionDescription& function,
                    const std::optional<PictureFormat>& format, const char* supportedExample,
                    int width, int height, bool fieldBased) {
  if (!format) {
    const char* name = function.unknownFormatName != nullptr ? function.unknownFormatName
                                                             : function.avisynthName;
    throw CallError(std::string(name) + ": This color format is not supported here",
                    "this color format is not supported here");
  }
  if (!IsSupportedFormat(*format))
    ThrowCallError(function, {"%s is not supported; use an 8-bit format such as %s"},
                   DescribeFormat(*format).c_str(), supportedExample);
  CheckHasPicture(function.avisynthName, width, height);
  // A null refusal text means the function makes no such demand. With one set, 720x486 is refused,
  // since 486 % 4 is 2.
  if (function.sizeRefusal.text != nullptr && (width % 4 != 0 || height % 4 != 0))
    ThrowCallError(function, function.sizeRefusal);
  if (function.fieldRefusal.text != nullptr && !fieldBased)
    ThrowCallError(function, function.fieldRefusal);
}

}  // namespace velmo
