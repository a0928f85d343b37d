#pragma once
// The host's colour format code (pixel_type, the same in its C and C++ interfaces) read as a
// host-neutral description, and the checks of a script function's input clip made on it. No
// host header is needed: both AviSynth+ adapters use it.

#include <optional>

#include "core/filter/argument_checks.h"
#include "core/filter/picture_format.h"

namespace velmo::avs {

// The format pixelType names, decoded from its bits: planar, interleaved, YUV, RGB and YUVA
// families, sample size, chroma subsampling, alpha. nullopt when the bits name no format of
// the planar, RGB or YUY2 families, or carry a sample size or subsampling code that means
// nothing.
std::optional<PictureFormat> DescribePixelType(int pixelType);

// The input clip of a script function, described and checked.
struct AvsClip {
  PictureFormat format;
  bool bottomUp;  // rows stored bottom-up, as the host stores packed RGB
};

// Describes the format of a clip of width x height, frame- or field-based, and makes the
// function's clip checks on it (CheckInputClip); throws FilterError with the first failing
// check's message.
AvsClip DescribeClip(int pixelType, int width, int height, bool fieldBased,
                     const FunctionDescription& function);

}  // namespace velmo::avs
