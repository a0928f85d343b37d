// The plugin's entry point for VapourSynth: declares the plugin and registers its script
// functions in the namespace velmo.
#include "vapoursynth/script_functions.h"
#include "vapoursynth/vs_api.h"

using namespace velmo::vs;

extern "C" VELMO_VS_EXPORT void VELMO_VS_CC VapourSynthPluginInit2(VSPlugin* plugin,
                                                                   const VSPLUGINAPI* vspapi) {
  vspapi->configPlugin("org.velmo.plugin", "velmo",
                       "Velmo: motion and defocus blur, applied and undone in the frequency "
                       "domain",
                       MakeVersion(VELMO_VERSION_MAJOR, VELMO_VERSION_MINOR), kApiVersion, 0,
                       plugin);
  for (int i = 0; i < kScriptFunctionCount; ++i) {
    const ScriptFunctionEntry& f = kScriptFunctions[i];
    vspapi->registerFunction(f.name, f.arguments, "clip:vnode;", f.create, nullptr, plugin);
  }
}
