#pragma once
// The node behind every script function of the plugin: one immutable channel filter serving
// every frame, on any number of the host's threads at once.

#include <memory>

#include "core/filter/channel_filter.h"
#include "core/filter/picture_format.h"
#include "abi/vs_api.h"
#include "vapoursynth/vs_refs.h"

namespace velmo::vs {

// Creates, in parallel mode, the node named function whose frame n is frame n of clip (a
// clip in format of constant size) through FilterFrame with filter. With refuseInterlaced, a
// frame marked interlaced (_FieldBased 1 or 2) is refused with an error naming the frame.
// Appends the node to out's "clip"; on failure out carries the host's error. Takes over clip
// and filter either way.
void CreateFilterNode(VSMap* out, const char* function, NodeRef clip, const PictureFormat& format,
                      std::unique_ptr<const ChannelFilter> filter, bool refuseInterlaced,
                      VSCore* core, const VSAPI* vsapi);

}  // namespace velmo::vs
