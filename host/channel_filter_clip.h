#pragma once
// The one clip class behind every script function of the module: it holds a host-free channel
// filter and runs every frame through the shared frame path.

#include <avisynth.h>

#include <memory>

#include "core/filter/channel_filter.h"
#include "core/filter/picture_format.h"

namespace velmo::avs {

class ChannelFilterClip : public GenericVideoFilter {
 public:
  // Filters child, whose frames are in format, with filter (made for child's frame size).
  ChannelFilterClip(PClip child, const PictureFormat& format,
                    std::unique_ptr<const ChannelFilter> filter);

  // Frame n of the child, filtered; a FilterError fails the call through env->ThrowError.
  // Safe to call from several threads at once.
  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

  // Answers the host's question for the threading mode (hint 509) with 1, "nice": one instance
  // serves every thread, GetFrame running on several at once. Every other hint gets 0.
  int SetCacheHints(int cachehints, int frame_range) override;

  // The clip's filter, for those that inspect its design.
  const ChannelFilter& filter() const { return *filter_; }

 private:
  PictureFormat format_;
  std::unique_ptr<const ChannelFilter> filter_;
};

}  // namespace velmo::avs
