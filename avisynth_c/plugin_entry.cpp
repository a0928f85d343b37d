// The module's entry point for the host's C interface: looks up the host's functions and
// registers the script functions.
#include <cstdio>
#include <string>

#include "avisynth_c/apply_function.h"
#include "avisynth_c/host_functions.h"
#include "core/script/module_functions.h"

#if defined(_WIN32)
#define VELMO_EXPORT __declspec(dllexport)
#else
#define VELMO_EXPORT __attribute__((visibility("default")))
#endif

// The version-aware name: the host hands 64-bit integers and doubles on as they are.
extern "C" VELMO_EXPORT const char* AVSC_CC avisynth_c_plugin_init2(AVS_ScriptEnvironment* env) {
  using namespace velmo::avs_c;
  const HostFunctions& host = Host();
  const std::string& missing = HostMissing();
  if (host.avs_add_function == nullptr) {
    // Nothing can be registered; loading cannot fail from here, so say it where it is seen.
    std::fprintf(stderr, "Velmo: %s\n", missing.c_str());
    return "Velmo  Plugin";
  }
  const AVS_ApplyFunc apply = missing.empty() ? ApplyScriptFunction : RefuseScriptFunction;
  // The host copies the name and the parameter string; the description stays for the calls.
  for (const velmo::FunctionDescription* function : velmo::ModuleFunctions()) {
    host.avs_add_function(env, function->avisynthName,
                          velmo::AviSynthSignature(*function).c_str(), apply,
                          const_cast<void*>(static_cast<const void*>(function)));
  }
  return "Velmo  Plugin";
}
