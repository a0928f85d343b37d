#include <avisynth.h>

#include "host/apply_functions.h"
#include "host/clip_checks.h"

AVSValue Create_ZvBlur(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  CheckInputClip(vi,
                 {"zvBlur", "ZvBlur:Frame width and height must be  divisible by 4",
                  "ZvBlur:Input must be fieldseparated.Please use assume framebased() and "
                  "separatefields()"},
                 env);
  env->ThrowError("ZvBlur: not available yet");
}
