#pragma once
// The apply callback behind every script function of the module's C interface, and the
// callbacks of the filters it makes.

#include "abi/avisynth_c.h"

namespace velmo::avs_c {

// user_data: the function's velmo::FunctionDescription. args: an array holding the clip, then
// one value per parameter (an omitted argument undefined). Checks the clip and the arguments,
// builds the filter and returns a clip value over it that owns its reference; a refusal, or
// any other failure, returns an error value with the message, a text the host keeps. No
// exception leaves it.
AVS_Value AVSC_CC ApplyScriptFunction(AVS_ScriptEnvironment* env, AVS_Value args,
                                      void* user_data);

// The apply callback registered when the host lacks what the module needs: every call fails
// with "<function>: " and HostMissing()'s sentence.
AVS_Value AVSC_CC RefuseScriptFunction(AVS_ScriptEnvironment* env, AVS_Value args,
                                       void* user_data);

}  // namespace velmo::avs_c
