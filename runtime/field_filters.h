// The runtime's built-in script functions on fields and field order.
#ifndef VELMO_RUNTIME_FIELD_FILTERS_H
#define VELMO_RUNTIME_FIELD_FILTERS_H

#include <avisynth.h>

namespace velmo {

// Registers AssumeFieldBased, AssumeFrameBased, AssumeTFF, AssumeBFF,
// SeparateFields and Weave with env, each taking one clip (parameters "c").
// Their clips may be asked for frames from several threads at once.
void RegisterFieldFilters(IScriptEnvironment& env);

}  // namespace velmo

#endif
