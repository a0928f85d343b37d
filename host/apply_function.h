#pragma once
// The apply-function behind every script function of the module.

#include <avisynth.h>

namespace velmo::avs {

// user_data: the function's FunctionDescription. args: the clip, then one value per
// parameter (an omitted argument undefined). Checks the clip and the arguments, builds the
// filter and returns the clip over it; a refusal fails the call through env->ThrowError.
AVSValue ApplyScriptFunction(AVSValue args, void* user_data, IScriptEnvironment* env);

}  // namespace velmo::avs
