#pragma once
// The runtime's colour formats in the filter core's host-neutral terms, so that the tool reads
// frames by the same channel plan the modules filter them by.

#include "core/filter/picture_format.h"
#include "runtime/video_format.h"

namespace velmo {

// Family, packing, alpha, sample format and chroma subsampling of format. Every format of the
// runtime is one the filters take.
PictureFormat PictureFormatOf(PixelFormat format);

}  // namespace velmo
