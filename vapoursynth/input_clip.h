#pragma once
// The host's clip description read as the core's, and what the checks of a script function's
// input clip need from the host.

#include <optional>
#include <string>

#include "core/filter/picture_format.h"
#include "abi/vs_api.h"

namespace velmo::vs {

// Throws FilterError unless vi has one format and one frame size for all its frames.
void CheckConstantFormat(const VSVideoInfo& vi);

// The core's description of format: Gray, YUV of any subsampling or planar RGB, with 8-bit,
// 9- to 16-bit integer or 32-bit float samples, whether the filters take it or not. nullopt
// for any other format (half floats, integers wider than 16 bits, an undefined format).
std::optional<PictureFormat> PictureFormatOf(const VSVideoFormat& format);

// The host's name of format ("YUV420P10", "RGBS", ...).
std::string FormatName(const VSVideoFormat& format, const VSAPI* vsapi);

// The host's name of the 8-bit format nearest to format, which the filters take.
std::string SupportedNear(const PictureFormat& format, VSCore* core, const VSAPI* vsapi);

}  // namespace velmo::vs
