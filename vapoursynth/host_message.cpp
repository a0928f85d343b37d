#include "vapoursynth/host_message.h"

namespace velmo::vs {

std::string HostMessage(const std::string& function, const std::string& message) {
  // The AviSynth+ names are the function's name after one or more "Zv" (either case).
  size_t start = 0;
  while (message.compare(start, 2, "Zv") == 0 || message.compare(start, 2, "zv") == 0)
    start += 2;
  if (start > 0 && message.compare(start, function.size(), function) == 0 &&
      message.compare(start + function.size(), 1, ":") == 0)
    return function + message.substr(start + function.size());
  return function + ": " + message;
}

}  // namespace velmo::vs
