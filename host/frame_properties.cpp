#include "host/frame_properties.h"

#include <atomic>

namespace velmo::avs {

namespace {

// Set by the entry point before any filter exists; relaxed is enough after that.
std::atomic<bool> hostHasFrameProperties{false};

}  // namespace

void DetectFrameProperties(IScriptEnvironment* env) {
  bool has = true;
  try {
    env->CheckVersion(8);  // throws the host's error on an older host
  } catch (...) {
    has = false;
  }
  hostHasFrameProperties.store(has, std::memory_order_relaxed);
}

PVideoFrame NewFrameLike(IScriptEnvironment* env, const VideoInfo& vi, const PVideoFrame& source) {
  if (hostHasFrameProperties.load(std::memory_order_relaxed)) {
    return env->NewVideoFrameP(vi, &source);
  }
  return env->NewVideoFrame(vi);
}

}  // namespace velmo::avs
