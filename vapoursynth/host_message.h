#pragma once
// The core's messages as VapourSynth users read them: prefixed with the script function's own
// name in the plugin's namespace, in the host's style. A refused call's message has its
// VapourSynth text from the function's description; HostMessage brings the core's other
// messages (the FFT library's, the frames', those of a filter's design) into that style.

#include <exception>
#include <new>
#include <string>

#include "core/script/function_description.h"

namespace velmo::vs {

// message with its leading AviSynth+ function name (also spelt "zvBlur:", "ZvZvRestore:")
// replaced by function, a colon and one space, its words one space apart, and its first letter
// in lower case unless the word is an abbreviation: "ZvRestore:Frame width and height must be
// divisible by 4" (two spaces before "divisible") becomes "Restore: frame width and height
// must be divisible by 4". A message that does not begin with the function's name gets the
// same treatment after "function: ".
std::string HostMessage(const std::string& function, const std::string& message);

// Runs work and returns "" when it returns; when it throws, returns the message for the host
// (function, ": " and the VapourSynth text of a CallError; HostMessage of anything else it
// threw), so that no exception reaches the host, which cannot unwind through its callbacks.
template <typename Work>
std::string ErrorMessageOf(const std::string& function, Work&& work) {
  std::string message;
  try {
    work();
    return message;
  } catch (const CallError& refusal) {
    return function + ": " + refusal.vapoursynthText();
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "unexpected error";
  }
  return HostMessage(function, message);
}

}  // namespace velmo::vs
