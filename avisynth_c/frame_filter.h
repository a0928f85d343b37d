#pragma once
// The C interface's frame path: one source frame in, one filtered frame out, the channels that
// carry the picture filtered and the rest copied, as the C++ adapter's frame path does.

#include "avisynth_c/host_functions.h"
#include "core/filter/channel_filter.h"
#include "core/filter/picture_format.h"

namespace velmo::avs_c {

// Returns a new frame of vi made by env from source, a frame of vi in format, filtered with
// filter; the caller owns the returned reference. The new frame carries a copy of source's
// properties when keepProperties (a host of interface 8 or later), none otherwise. Throws FilterError
// naming functionName when the host makes no frame, and what filter throws. Calls may
// overlap.
AVS_VideoFrame* FilterFrame(const HostFunctions& host, AVS_ScriptEnvironment* env,
                            const AVS_VideoFrame* source, const AVS_VideoInfo& vi,
                            const PictureFormat& format,
                            const ChannelFilter& filter, bool keepProperties,
                            const char* functionName);

}  // namespace velmo::avs_c
