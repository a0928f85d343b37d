#pragma once
// The checks the script functions make on their input clip and their arguments before a
// filter is built, with the functions' messages. Each throws FilterError with the message of
// the first check that fails, in the order the functions make them, and returns otherwise.

#include <optional>

#include "core/filter/picture_format.h"

namespace velmo {

enum class ScriptFunction { Restore, Blur, Deblur };

// The input clip: its colour format, then a picture in every plane, then (not for Deblur,
// which takes any size, frame- or field-based) width and height multiples of 4, then
// field-based.
// A format that is none of the planar, RGB and YUY2 families (nullopt) gets "ZvRestore: This
// color format is not supported here" ("zvBlur: ...", "ZvDeblur: ..."); one of them that the filters do not
// take (IsSupportedFormat) gets "ZvRestore: 16-bit planar YUV 4:1:1 is not supported; use an
// 8-bit format such as YV411", with DescribeFormat's words and supportedExample, the host's
// name of a format the filters take, at the end. A clip without picture gets CheckHasPicture's
// message. Chroma planes are taken as the host makes them (a host that rounds their size up
// never makes them empty; one that rounds down gives the filters, which copy or share chroma,
// nothing to copy).
void CheckInputClip(ScriptFunction function, const std::optional<PictureFormat>& format,
                    const char* supportedExample, int width, int height, bool fieldBased);

// Refuses a picture without samples, before anything divides by or ranges over its sides:
// throws FilterError "ZvRestore: the clip has no picture (width 0, height 8)" when width or
// height is below 1. function: the script function's name ("ZvRestore").
void CheckHasPicture(const char* function, int width, int height);

// ZvRestore's arguments, each defaulting to the value a script that omits it gets. The float
// ones are held as the host delivers them, in double precision (a host may have rounded them to
// single precision already); the checks compare them rounded to single precision with the
// bounds in single precision, so that every bound a range includes passes in either form.
struct RestoreArguments {
  bool line = true;
  double wn = 0.05f;
  int x = 2;
  int y = 2;
  double scale = 1.0f;
  double fr = 10.0f;
};

// wn within 0.0001..0.99, x within 0..50, y within -50..50, x and y not both 0 for a line,
// scale within 0.000001..1000000, fr within 0.01..40, in this order.
void CheckRestoreArguments(const RestoreArguments& arguments);

// ZvBlur's arguments, each defaulting as for a script that omits it.
struct BlurArguments {
  bool line = true;
  int x = 6;
  int y = 2;
  double spike = 0.0f;
};

// For a line: x within 0..width / 8, y within -(height / 8)..height / 8, not both |x| and |y|
// below 2; for a disk: radius x within 1..min(width, height) / 8; then spike within 0..0.5.
// Exact for every int x and y.
void CheckBlurArguments(const BlurArguments& arguments, int width, int height);

}  // namespace velmo
