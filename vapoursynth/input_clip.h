#pragma once
// The host's clip description read as the core's, and the checks of a script function's
// input clip made on it.

#include <optional>

#include "core/filter/argument_checks.h"
#include "core/filter/picture_format.h"
#include "vapoursynth/vs_api.h"

namespace velmo::vs {

// The core's description of format: Gray, YUV of any subsampling or planar RGB, with 8-bit,
// 9- to 16-bit integer or 32-bit float samples. nullopt for any other format (half floats,
// integers wider than 16 bits, an undefined format).
std::optional<PictureFormat> DescribeFormat(const VSVideoFormat& format);

// Checks vi as the input clip of function: a constant format and size first, then the core's
// checks of the format and size. Throws FilterError with the core's message (naming the
// format when the core does not take it). Every frame of such a clip is progressive or a
// single field as far as the clip tells; its frames' own marks are checked frame by frame.
PictureFormat CheckInputClip(ScriptFunction function, const VSVideoInfo& vi,
                             const VSAPI* vsapi);

}  // namespace velmo::vs
