#pragma once
// The script functions the plugin registers in its namespace, with their argument strings.

#include "vapoursynth/vs_api.h"

namespace velmo::vs {

struct ScriptFunctionEntry {
  const char* name;
  const char* arguments;  // the host's argument string
  VSPublicFunction create;
};

// Restore(clip, line, wn, x, y, scale, fr) and Blur(clip, line, x, y, spike), each argument
// after the clip optional, with the defaults and ranges of the AviSynth+ functions and their
// messages in the host's style (HostMessage).
extern const ScriptFunctionEntry kScriptFunctions[];
extern const int kScriptFunctionCount;

}  // namespace velmo::vs
