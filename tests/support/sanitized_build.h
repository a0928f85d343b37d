#pragma once
// Whether this test binary is built with AddressSanitizer or ThreadSanitizer, whose quarantine
// keeps freed memory resident for a while, so that resident sizes say little.

namespace velmo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace velmo::test
