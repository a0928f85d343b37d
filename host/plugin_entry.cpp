// The module's entry point: stores the host's table, checks that the host provides what the
// module uses, and registers the script functions.
#include <avisynth.h>

#include "core/script/module_functions.h"
#include "host/apply_function.h"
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
  if (!vectors || vectors->Size < velmo::avs::kLinkageSizeRequired)
    env->ThrowError(
        "Velmo: this frame server is too old for the module: its interface table has %d bytes, "
        "the module needs %d",
        vectors ? vectors->Size : 0, velmo::avs::kLinkageSizeRequired);
  velmo::avs::DetectFrameProperties(env);
  // The host copies the name and the parameter string; the description stays for the calls.
  for (const velmo::FunctionDescription* function : velmo::ModuleFunctions()) {
    env->AddFunction(function->avisynthName, velmo::AviSynthSignature(*function).c_str(),
                     velmo::avs::ApplyScriptFunction,
                     const_cast<void*>(static_cast<const void*>(function)));
  }
  return "Velmo  Plugin";
}
