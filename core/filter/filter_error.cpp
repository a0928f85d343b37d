/*
 * Formats a message in two passes, one to measure and one to write, and throws it.
 */
#include "core/filter/filter_error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace velmo {

void ThrowFilterError(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list measure;
  // vsnprintf consumes the list it is given, so measuring uses a copy.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&message[0], message.size() + 1, format, args);
  va_end(args);
  throw FilterError(message);
}

}  // namespace velmo
