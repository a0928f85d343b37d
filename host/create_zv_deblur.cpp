#include <avisynth.h>

#include <memory>

#include "core/deblur/deblur_arguments.h"
#include "host/apply_functions.h"
#include "host/channel_filter_clip.h"
#include "host/host_errors.h"
#include "host/input_clip.h"

AVSValue Create_ZvDeblur(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  return ReportingFilterErrors(env, [&]() -> AVSValue {
    const InputClip input = CheckInputClip(vi, velmo::ScriptFunction::Deblur);
    velmo::DeblurArguments a;
    a.line = args[1].AsBool(a.line);
    a.x = args[2].AsInt(a.x);
    a.y = args[3].AsInt(a.y);
    a.noise = args[4].AsFloat(static_cast<float>(a.noise));
    const char* prior = args[5].AsString(a.prior.c_str());
    a.prior = prior != nullptr ? prior : "";
    a.iter = args[6].AsInt(a.iter);
    // Held until the clip is whole: a failing construction leaves nothing behind.
    auto clip = std::make_unique<ChannelFilterClip>(
        args[0].AsClip(), input.format,
        velmo::MakeDeblurFilter(vi.width, vi.height, input.bottomUp, a.line, a.x, a.y, a.noise,
                                a.prior, a.iter));
    return clip.release();
  });
}
