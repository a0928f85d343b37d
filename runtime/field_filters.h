#pragma once
// The runtime's built-in script functions on fields and field order.

#include <avisynth.h>

namespace velmo {

// Registers AssumeFieldBased, AssumeFrameBased, AssumeTFF, AssumeBFF,
// SeparateFields and Weave with env, each taking one clip (parameters "c").
// Their clips may be asked for frames from several threads at once.
void RegisterFieldFilters(IScriptEnvironment& env);

}  // namespace velmo
