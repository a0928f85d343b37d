#pragma once
// The frame path every filter of the module shares: one source frame in, one filtered frame
// out, the channels that carry the picture filtered and the rest copied.

#include <avisynth.h>

#include "core/filter/channel_filter.h"
#include "core/filter/picture_format.h"

namespace velmo::avs {

// Returns a new frame of vi made by env from source, a frame of vi in format. Filtered with
// filter: the luma of YUV and Gray (YUY2 keeping its chroma samples), the three colour
// channels of RGB, each separately. Copied: the chroma planes of planar YUV and the alpha of
// every format that has one. filter must take channels of vi's size; calls may overlap.
// Throws what filter throws.
PVideoFrame FilterFrame(const PVideoFrame& source, const VideoInfo& vi,
                        const PictureFormat& format, const ChannelFilter& filter,
                        IScriptEnvironment* env);

}  // namespace velmo::avs
