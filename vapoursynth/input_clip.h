#pragma once
// The host's clip description read as the core's, and the checks of a script function's
// input clip made on it.

#include <optional>

#include "core/filter/argument_checks.h"
#include "core/filter/picture_format.h"
#include "vapoursynth/vs_api.h"

namespace velmo::vs {

// The core's description of format: Gray, YUV of any subsampling or planar RGB, with 8-bit,
// 9- to 16-bit integer or 32-bit float samples, whether the filters take it or not. nullopt
// for any other format (half floats, integers wider than 16 bits, an undefined format).
std::optional<PictureFormat> PictureFormatOf(const VSVideoFormat& format);

// Checks vi as the input clip of function: a constant format and size first, then the core's
// checks of the format (naming the host's format when the core cannot describe it, and an
// 8-bit host format near it when the filters do not take it) and of the size. Throws
// FilterError with the core's message. The clip tells nothing of fields; its frames' own
// marks are checked frame by frame.
PictureFormat CheckInputClip(ScriptFunction function, const VSVideoInfo& vi, VSCore* core,
                             const VSAPI* vsapi);

}  // namespace velmo::vs
