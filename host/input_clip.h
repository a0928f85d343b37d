#pragma once
// The checks of a script function's input clip, made on the clip's VideoInfo.

#include <avisynth.h>

#include "host/pixel_type.h"

// CheckInputClip of vi's format, size and field flag; throws FilterError with the first
// failing check's message.
InputClip CheckInputClip(const VideoInfo& vi, const velmo::FunctionDescription& function);
