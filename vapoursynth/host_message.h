#pragma once
// The core's messages as VapourSynth users read them: prefixed with the script function's own
// name in the plugin's namespace.

#include <exception>
#include <new>
#include <string>

namespace velmo::vs {

// message with its leading AviSynth+ function name replaced by function: "ZvRestore: value
// of x ..." (and the spellings "zvBlur:", "ZvZvRestore:") becomes "Restore: value of x ...",
// keeping the rest byte for byte. A message that does not begin with the function's name is
// prefixed with "function: ".
std::string HostMessage(const std::string& function, const std::string& message);

// Runs work and returns "" when it returns; when it throws, returns the message for the host
// (HostMessage of what it threw), so that no exception reaches the host, which cannot unwind
// through its callbacks.
template <typename Work>
std::string ErrorMessageOf(const std::string& function, Work&& work) {
  std::string message;
  try {
    work();
    return message;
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
