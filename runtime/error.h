#pragma once
// The error type of the runtime and the tools built on it.

#include <stdexcept>
#include <string>

namespace velmo {

// A failure with a message meant for the user, exactly as it should be shown.
// IScriptEnvironment::ThrowError raises one carrying its formatted text.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velmo
