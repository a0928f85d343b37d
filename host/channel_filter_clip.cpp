#include "host/channel_filter_clip.h"

#include <utility>

#include "host/frame_filter.h"
#include "host/host_errors.h"

namespace {

// SetCacheHints's question for the threading mode, and the mode of a filter whose GetFrame may
// run on several threads at once.
constexpr int kGetMtMode = 509;
constexpr int kMtNice = 1;

}  // namespace

ChannelFilterClip::ChannelFilterClip(PClip child, const velmo::PictureFormat& format,
                                     std::unique_ptr<const velmo::ChannelFilter> filter)
    : GenericVideoFilter(std::move(child)), format_(format), filter_(std::move(filter)) {}

PVideoFrame ChannelFilterClip::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame source = child->GetFrame(n, env);
  return ReportingFilterErrors(env,
                               [&] { return FilterFrame(source, vi, format_, *filter_, env); });
}

int ChannelFilterClip::SetCacheHints(int cachehints, int) {
  return cachehints == kGetMtMode ? kMtNice : 0;
}
