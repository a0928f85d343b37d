/*
 * Formats printf-style messages of varying length and throws them as FilterError.
 */
#include "core/filter/filter_error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace velmo {

std::string FormatText(const char* format, std::va_list args) {
  // Measuring uses up an argument list, so it runs on a copy and args stays whole for the write
  // below.
  std::va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A failed measurement is negative and yields an empty string, as does a length of 0.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  return text;
}

void ThrowFilterError(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string message = FormatText(format, args);
  va_end(args);
  throw FilterError(message);
}

}  // namespace velmo
