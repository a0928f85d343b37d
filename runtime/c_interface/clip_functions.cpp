// The clip functions of the C interface.
#include <memory>

#include "runtime/c_interface/c_filter_clip.h"
#include "runtime/c_interface/handles.h"

using velmo::c_interface::CFilterClip;
using velmo::c_interface::ChildFailure;
using velmo::c_interface::ThisThreadsChildFailure;
using velmo::c_interface::GiveFrame;
using velmo::c_interface::Guarded;


extern "C" {

AVS_Clip* AVSC_CC avs_new_c_filter(AVS_ScriptEnvironment* env, AVS_FilterInfo** fi,
                                   AVS_Value child, int store_child) {
  return Guarded(env->error, env->env, static_cast<AVS_Clip*>(nullptr), [&] {
    // Any value but a clip gives an empty input, which is how a source filter is made; it is
    // refused only when the child is to be stored.
    const PClip input = child.type == AVS_TYPE_CLIP ? PClip(static_cast<IClip*>(child.d.clip))
                                                    : PClip();
    if (store_child && !input) env->env->ThrowError("avs_new_c_filter: a stored child must be a clip");
    auto* filter = new CFilterClip(env->env, input, store_child != 0);
    // The PClip takes the filter over before the handle is allocated, so a failed allocation frees
    // the filter as well.
    auto handle = std::make_unique<AVS_Clip>(AVS_Clip{PClip(filter), env->env});
    *fi = &filter->info();
    return handle.release();
  });
}

AVS_Clip* AVSC_CC avs_take_clip(AVS_Value v, AVS_ScriptEnvironment* env) {
  return Guarded(env->error, env->env, static_cast<AVS_Clip*>(nullptr), [&] {
    if (v.type != AVS_TYPE_CLIP) env->env->ThrowError("avs_take_clip: the value is not a clip");
    // The handle holds a reference of its own; the value keeps its reference, and the caller still
    // has to release both.
    return new AVS_Clip{PClip(static_cast<IClip*>(v.d.clip)), env->env};
  });
}

AVS_Clip* AVSC_CC avs_copy_clip(AVS_Clip* clip) { return new AVS_Clip{clip->clip, clip->env}; }

void AVSC_CC avs_release_clip(AVS_Clip* clip) { delete clip; }

const char* AVSC_CC avs_clip_get_error(AVS_Clip* clip) { return clip->error; }

const AVS_VideoInfo* AVSC_CC avs_get_video_info(AVS_Clip* clip) {
  // Points into the clip itself, so it is valid only while the clip lives. The cast relies on both
  // structs having the same layout.
  return reinterpret_cast<const AVS_VideoInfo*>(&clip->clip->GetVideoInfo());
}

AVS_VideoFrame* AVSC_CC avs_get_frame(AVS_Clip* clip, int n) {
  ChildFailure& failure = ThisThreadsChildFailure();
  return Guarded(clip->error, clip->env, static_cast<AVS_VideoFrame*>(nullptr), [&] {
    try {
      return GiveFrame(clip->clip->GetFrame(n, clip->env));
    } catch (...) {
      // Noted with the handle it came through, so that CFilterClip::GetFrame rethrows it only if
      // that handle is its own child. Written after the inner GetFrame has unwound, so a nested C
      // filter that cleared the same slot cannot wipe it.
      failure = {clip, std::current_exception()};
      throw;
    }
  });
}

int AVSC_CC avs_get_parity(AVS_Clip* clip, int n) {
  // A failure gives -1, distinct from both parities.
  return Guarded(clip->error, clip->env, -1, [&] { return clip->clip->GetParity(n) ? 1 : 0; });
}

int AVSC_CC avs_set_cache_hints(AVS_Clip* clip, int cachehints, int frame_range) {
  return Guarded(clip->error, clip->env, -1,
                 [&] { return clip->clip->SetCacheHints(cachehints, frame_range); });
}

}  // extern "C"
