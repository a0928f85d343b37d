/*
 * Serves each requested frame by fetching it from the child and running the owned filter over it.
 */
#include "host/channel_filter_clip.h"

#include <utility>

#include "host/frame_filter.h"
#include "host/host_errors.h"

namespace velmo::avs {

ChannelFilterClip::ChannelFilterClip(PClip child, const PictureFormat& format,
                                     std::unique_ptr<const ChannelFilter> filter)
    : GenericVideoFilter(std::move(child)), format_(format), filter_(std::move(filter)) {}

PVideoFrame ChannelFilterClip::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame source = child->GetFrame(n, env);
  return ReportingFilterErrors(env,
                               [&] { return FilterFrame(source, vi, format_, *filter_, env); });
}

int ChannelFilterClip::SetCacheHints(int cachehints, int) {
  // MT_NICE_FILTER lets the host call GetFrame on one instance from several threads, so GetFrame
  // must not change members.
  return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
}

}  // namespace velmo::avs
