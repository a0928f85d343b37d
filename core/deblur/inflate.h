#pragma once
// A small decoder of zlib streams (deflate, RFC 1950 and 1951), for the few kilobytes of a
// kernel picture the module reads itself.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace velmo {

// Decodes the zlib stream of `size` bytes at `data`, which must produce exactly `expected`
// bytes. Throws std::runtime_error ("the compressed data are damaged", "... are cut short")
// for anything else; reads nothing beyond the stream and writes nothing beyond `expected`.
std::vector<uint8_t> InflateZlib(const uint8_t* data, size_t size, size_t expected);

}  // namespace velmo
