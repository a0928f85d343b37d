#pragma once
// The checks every script function makes on its input clip before its filter is built, with
// the functions' messages. Each throws FilterError with the message of the first check that
// fails, in the order the functions make them, and returns otherwise.

#include <optional>

#include "core/filter/picture_format.h"
#include "core/script/function_description.h"

namespace velmo {

// The input clip: its colour format, then a picture in every plane, then, as function's
// description asks, width and height multiples of 4 and field-based.
// A format that is none of the planar, RGB and YUY2 families (nullopt) gets "ZvRestore: This
// color format is not supported here" ("zvBlur: ...", "ZvDeblur: ..."); one of them that the
// filters do not take (IsSupportedFormat) gets "ZvRestore: 16-bit planar YUV 4:1:1 is not
// supported; use an 8-bit format such as YV411", with DescribeFormat's words and
// supportedExample, the host's name of a format the filters take, at the end. A clip without
// picture gets CheckHasPicture's message. Chroma planes are taken as the host makes them (a
// host that rounds their size up never makes them empty; one that rounds down gives the
// filters, which copy or share chroma, nothing to copy). Throws CallError, or FilterError for
// the clip without picture.
void CheckInputClip(const FunctionDescription& function,
                    const std::optional<PictureFormat>& format, const char* supportedExample,
                    int width, int height, bool fieldBased);

// Refuses a picture without samples, before anything divides by or ranges over its sides:
// throws FilterError "ZvRestore: the clip has no picture (width 0, height 8)" when width or
// height is below 1. function: the script function's name ("ZvRestore").
void CheckHasPicture(const char* function, int width, int height);

}  // namespace velmo
