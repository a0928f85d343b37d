// The module's entry point: stores the host's table, checks that the host provides what the
// module uses, and registers the script functions.
#include <avisynth.h>

#include "host/apply_functions.h"
#include "host/frame_properties.h"
#include "host/linkage_size_required.h"

#if defined(_WIN32)
#define VELMO_EXPORT __declspec(dllexport)
#define VELMO_CALL __stdcall
#else
#define VELMO_EXPORT __attribute__((visibility("default")))
#define VELMO_CALL
#endif

const AVS_Linkage* AVS_linkage = nullptr;

extern "C" VELMO_EXPORT const char* VELMO_CALL
AvisynthPluginInit3(IScriptEnvironment* env, const AVS_Linkage* const vectors) {
  AVS_linkage = vectors;  // every other host call goes through it
  if (!vectors || vectors->Size < kLinkageSizeRequired)
    env->ThrowError(
        "Velmo: this frame server is too old for the module: its interface table has %d bytes, "
        "the module needs %d",
        vectors ? vectors->Size : 0, kLinkageSizeRequired);
  DetectFrameProperties(env);
  env->AddFunction("ZvRestore", "c[line]b[wn]f[x]i[y]i[scale]f[fr]f", Create_ZvRestore, nullptr);
  env->AddFunction("ZvBlur", "c[line]b[x]i[y]i[spike]f", Create_ZvBlur, nullptr);
  env->AddFunction("ZvDeblur", "c[line]b[x]i[y]i[noise]f[prior]s[iter]i", Create_ZvDeblur,
                   nullptr);
  return "Velmo  Plugin";
}
