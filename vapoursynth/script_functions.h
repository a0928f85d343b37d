#pragma once
// The create function behind every script function the plugin registers in its namespace.

#include "abi/vs_api.h"

namespace velmo::vs {

// userData: the function's FunctionDescription. Reads the clip and each argument (an
// argument the call omits takes its default), checks them as the description says and
// builds the node; a refusal becomes the host's error, in the host's style.
void VELMO_VS_CC CreateScriptFunction(const VSMap* in, VSMap* out, void* userData, VSCore* core,
                                      const VSAPI* vsapi);

}  // namespace velmo::vs
