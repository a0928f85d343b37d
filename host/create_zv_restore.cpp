#include <avisynth.h>

#include <memory>

#include "core/filter/argument_checks.h"
#include "core/filter/restore_filter.h"
#include "host/apply_functions.h"
#include "host/channel_filter_clip.h"
#include "host/host_errors.h"
#include "host/input_clip.h"

AVSValue Create_ZvRestore(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  return ReportingFilterErrors(env, [&]() -> AVSValue {
    const InputClip input = CheckInputClip(vi, velmo::ScriptFunction::Restore);
    velmo::RestoreArguments a;
    a.line = args[1].AsBool(a.line);
    a.wn = args[2].AsFloat(static_cast<float>(a.wn));
    a.x = args[3].AsInt(a.x);
    a.y = args[4].AsInt(a.y);
    a.scale = args[5].AsFloat(static_cast<float>(a.scale));
    a.fr = args[6].AsFloat(static_cast<float>(a.fr));
    velmo::CheckRestoreArguments(a);
    // Held until the clip is whole: a failing construction leaves nothing behind.
    auto clip = std::make_unique<ChannelFilterClip>(
        args[0].AsClip(), input.format,
        velmo::MakeRestoreFilter(vi.width, vi.height, input.bottomUp, a.line,
                                 static_cast<float>(a.wn), a.x, a.y,
                                 static_cast<float>(a.scale), static_cast<float>(a.fr)));
    return clip.release();
  });
}
