#pragma once
// What the runtime calls in its C-interface library: the library speaks the host's C
// interface over the runtime's C++ one, so that a C plugin loads and runs in the runtime as
// in the frame server.

#include <avisynth.h>

#include "abi/avisynth_c.h"

extern "C" {

// Makes the library reach the runtime's objects through linkage, the runtime's table; every
// environment calls it before anything else of the library runs.
AVSC_API void velmo_c_interface_use(const AVS_Linkage* linkage);

// Calls a C plugin's entry point with a handle on env and returns the description it gives
// (null when it gives none). Functions the plugin registers become env's, called through the
// C interface.
AVSC_API const char* velmo_c_plugin_enter(IScriptEnvironment* env, AVS_PluginInitFunc entry);
}
