// The plugin's entry point for VapourSynth: declares the plugin and registers its script
// functions in the namespace velmo.
#include "core/script/module_functions.h"
#include "vapoursynth/script_functions.h"
#include "abi/vs_api.h"

using namespace velmo::vs;

extern "C" VELMO_VS_EXPORT void VELMO_VS_CC VapourSynthPluginInit2(VSPlugin* plugin,
                                                                   const VSPLUGINAPI* vspapi) {
  // The flags value 0 leaves the plugin closed to new functions once loading ends, so every
  // registration has to happen within this call.
  vspapi->configPlugin("org.velmo.plugin", "velmo",
                       "Velmo: motion and defocus blur, applied and undone in the frequency "
                       "domain",
                       MakeVersion(VELMO_VERSION_MAJOR, VELMO_VERSION_MINOR), kApiVersion, 0,
                       plugin);
  for (const velmo::FunctionDescription* function : velmo::ModuleFunctions()) {
    // All functions share one create callback, which tells them apart by the description's address
    // passed as user data. That description must therefore outlive the registration. The cast only
    // satisfies the API's void pointer; CreateScriptFunction reads it back as const.
    vspapi->registerFunction(function->vapoursynthName,
                             velmo::VapourSynthSignature(*function).c_str(), "clip:vnode;",
                             CreateScriptFunction,
                             const_cast<void*>(static_cast<const void*>(function)), plugin);
  }
}
