#include <avisynth.h>

#include <memory>

#include "core/filter/argument_checks.h"
#include "core/filter/blur_filter.h"
#include "host/apply_functions.h"
#include "host/channel_filter_clip.h"
#include "host/host_errors.h"
#include "host/input_clip.h"

AVSValue Create_ZvBlur(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  return ReportingFilterErrors(env, [&]() -> AVSValue {
    const InputClip input = CheckInputClip(vi, velmo::ScriptFunction::Blur);
    velmo::BlurArguments a;
    a.line = args[1].AsBool(a.line);
    a.x = args[2].AsInt(a.x);
    a.y = args[3].AsInt(a.y);
    a.spike = args[4].AsFloat(static_cast<float>(a.spike));
    velmo::CheckBlurArguments(a, vi.width, vi.height);
    // Held until the clip is whole: a failing construction leaves nothing behind.
    auto clip = std::make_unique<ChannelFilterClip>(
        args[0].AsClip(), input.format,
        velmo::MakeBlurFilter(vi.width, vi.height, input.bottomUp, a.line, a.x, a.y,
                              static_cast<float>(a.spike)));
    return clip.release();
  });
}
