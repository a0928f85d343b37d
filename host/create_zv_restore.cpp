#include <avisynth.h>

#include "host/apply_functions.h"
#include "host/clip_checks.h"

AVSValue Create_ZvRestore(AVSValue args, void*, IScriptEnvironment* env) {
  // The temporary handle goes at once; args keeps the clip, and so vi, alive.
  const VideoInfo& vi = args[0].AsClip()->GetVideoInfo();
  CheckInputClip(vi,
                 {"ZvRestore", "ZvRestore:Frame width and height must be  divisible by 4",
                  "ZvRestore:Input must be field separated. If separated use "
                  "assumefieldbased().If not please use assume framebased() and "
                  "separatefields()"},
                 env);
  env->ThrowError("ZvRestore: not available yet");
}
