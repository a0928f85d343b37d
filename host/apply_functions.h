// The apply-functions behind the module's script functions: each checks the
// input clip and its arguments, builds the filter and returns it to the host.
#ifndef VELMO_HOST_APPLY_FUNCTIONS_H
#define VELMO_HOST_APPLY_FUNCTIONS_H

#include <avisynth.h>

// args: clip, line, wn, x, y, scale, fr (an omitted argument undefined).
AVSValue Create_ZvRestore(AVSValue args, void* user_data, IScriptEnvironment* env);
// args: clip, line, x, y, spike.
AVSValue Create_ZvBlur(AVSValue args, void* user_data, IScriptEnvironment* env);
// args: clip, line, x, y, noise, prior, iter.
AVSValue Create_ZvDeblur(AVSValue args, void* user_data, IScriptEnvironment* env);

#endif
