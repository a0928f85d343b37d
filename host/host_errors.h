#pragma once
// How the adapter hands the core's errors to the host.

#include <avisynth.h>

#include <string>

#include "core/filter/filter_error.h"

namespace velmo::avs {

// Returns what work returns; a FilterError it throws fails the call through env->ThrowError
// with the error's message, unchanged. The host's error is raised after the FilterError has
// been caught and left, not from inside the handler.
template <typename Work>
auto ReportingFilterErrors(IScriptEnvironment* env, Work&& work) -> decltype(work()) {
  std::string message;
  try {
    return work();
  } catch (const FilterError& error) {
    message = error.what();
  }
  env->ThrowError("%s", message.c_str());
  // ThrowError never returns; the compiler cannot see that through the virtual call.
  throw FilterError(message);
}

}  // namespace velmo::avs
