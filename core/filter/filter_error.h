#pragma once
// The error every host-free filter function raises: it carries the exact text the user sees,
// which an adapter hands to its host unchanged (AviSynth: ThrowError("%s", what());
// VapourSynth: mapSetError).

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace velmo {

class FilterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// format filled as vprintf fills it with args.
std::string FormatText(const char* format, std::va_list args);

// Throws a FilterError whose message is format filled as printf fills it.
[[noreturn]] void ThrowFilterError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace velmo
