#pragma once
// The error every host-free filter function raises: it carries the exact text the user sees,
// which an adapter hands to its host unchanged (AviSynth: ThrowError("%s", what());
// VapourSynth: mapSetError).

#include <stdexcept>

namespace velmo {

class FilterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a FilterError whose message is format filled as printf fills it.
[[noreturn]] void ThrowFilterError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace velmo
