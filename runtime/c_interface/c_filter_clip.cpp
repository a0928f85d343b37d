#include "runtime/c_interface/c_filter_clip.h"

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmo::c_interface {

CFilterClip::CFilterClip(IScriptEnvironment* env, const PClip& child, bool storeChild)
    : child_(child), env_{env} {
  if (child) std::memcpy(static_cast<void*>(&vi_), &child->GetVideoInfo(), sizeof vi_);
  std::memcpy(&info_.vi, static_cast<const void*>(&vi_), sizeof info_.vi);
  if (storeChild) info_.child = new AVS_Clip{child, env};
  info_.env = &env_;
}

CFilterClip::~CFilterClip() {
  if (info_.free_filter != nullptr) info_.free_filter(&info_);
  delete info_.child;
}

void CFilterClip::Seal() { vi_ = RuntimeVideoInfo(info_.vi); }

PVideoFrame CFilterClip::GetFrame(int n, IScriptEnvironment* env) {
  if (info_.get_frame == nullptr) return Child()->GetFrame(n, env);
  ChildFailure& childFailure = ThisThreadsChildFailure();
  childFailure = {};
  ClearSlot(info_.error);
  AVS_VideoFrame* frame = info_.get_frame(&info_, n);
  // The returned frame decides: fi->error is one slot for every thread that runs the
  // filter, so an error beside a frame may be another call's.
  if (frame != nullptr) return AdoptFrame(frame);
  // The child's failure on this thread first, as it was thrown, whatever text the filter
  // made of it.
  if (info_.child != nullptr && childFailure.clip == info_.child)
    std::rethrow_exception(std::exchange(childFailure, {}).error);
  const std::string message = info_.error != nullptr
                                  ? std::string(info_.error)
                                  : "a C plugin's filter returned no frame " + std::to_string(n) +
                                        " and no error";
  env->ThrowError("%s", message.c_str());
  // ThrowError never returns; the compiler cannot see that through the virtual call.
  throw std::runtime_error(message);
}

bool CFilterClip::GetParity(int n) {
  if (info_.get_parity == nullptr) return Child()->GetParity(n);
  ClearSlot(info_.error);
  const int parity = info_.get_parity(&info_, n);
  if (info_.error != nullptr) env_.env->ThrowError("%s", info_.error);
  return parity != 0;
}

void CFilterClip::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
  if (info_.get_audio == nullptr) return Child()->GetAudio(buf, start, count, env);
  ClearSlot(info_.error);
  info_.get_audio(&info_, buf, start, count);
  if (info_.error != nullptr) env->ThrowError("%s", info_.error);
}

int CFilterClip::SetCacheHints(int cachehints, int frame_range) {
  if (info_.set_cache_hints == nullptr) return 0;
  ClearSlot(info_.error);
  return info_.set_cache_hints(&info_, cachehints, frame_range);
}

const PClip& CFilterClip::Child() const {
  if (!child_) env_.env->ThrowError("a C plugin's source filter left a callback unset");
  return child_;
}

}  // namespace velmo::c_interface
