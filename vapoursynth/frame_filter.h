#pragma once
// The frame path every filter of the plugin shares: one source frame in, one filtered frame
// out. The planes that carry the picture are filtered into fresh planes; every other plane
// of the output is the source's own plane, shared rather than copied.

#include "core/filter/channel_filter.h"
#include "core/filter/picture_format.h"
#include "abi/vs_api.h"

namespace velmo::vs {

// Returns a new frame of vi (the caller's reference) made from source, a frame of vi in
// format: the luma of Gray and YUV and each of the three planes of RGB filtered with filter
// (made for vi's size), the chroma planes of YUV shared with source, and source's properties
// copied. Throws what filter throws, leaving nothing behind.
VSFrame* FilterFrame(const VSFrame* source, const VSVideoInfo& vi, const PictureFormat& format,
                     const ChannelFilter& filter, VSCore* core, const VSAPI* vsapi);

}  // namespace velmo::vs
