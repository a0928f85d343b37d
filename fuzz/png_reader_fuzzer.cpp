// The PNG reader on arbitrary bytes, read from a regular file as the tool
// reads -i FILE. The checksum of every whole chunk is made right first, so
// that mutations reach the decoding instead of stopping at the checksum.
#include "cli/io/byte_reader.h"
#include "cli/io/png_input.h"
#include "fuzz/fuzz_input.h"
#include "runtime/environment.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Rewrites the checksum of each chunk after the 8-byte signature, as far as
// whole chunks go.
void MendChecksums(std::vector<uint8_t>& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) return;
    const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
    uint8_t* out = &png[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

// Pictures the reader accepts go up to a gigabyte; beyond this many pixels the
// fuzzer would spend its time allocating instead of decoding.
constexpr uint64_t kMaxFuzzedPixels = uint64_t{1} << 22;

// The picture size that an IHDR chunk in its place announces, or 0.
uint64_t AnnouncedPixels(const std::vector<uint8_t>& png) {
  if (png.size() < 24) return 0;
  return uint64_t{BigEndian(&png[16])} * BigEndian(&png[20]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  std::vector<uint8_t> png(data, data + size);
  if (AnnouncedPixels(png) > kMaxFuzzedPixels) return -1;
  MendChecksums(png);
  static Environment env;
  static fuzz::MemoryFile file;
  const std::string& path = file.Hold(png.data(), png.size());
  fuzz::ReadThrough([&] { return OpenPngInput(ByteReader::Open(path)); }, env, 2);
  return 0;
}
