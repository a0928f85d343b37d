// The PNG reader on arbitrary bytes, read from a regular file as the tool
// reads -i FILE. The checksum of every whole chunk is made right first, so
// that mutations reach the decoding instead of stopping at the checksum.
#include "cli/io/byte_reader.h"
#include "cli/io/png_input.h"
#include "fuzz/fuzz_input.h"
#include "runtime/environment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Pictures the reader accepts go up to a gigabyte; beyond this many pixels the
// fuzzer would spend its time allocating instead of decoding.
constexpr uint64_t kMaxFuzzedPixels = uint64_t{1} << 22;

// The picture size that an IHDR chunk in its place announces, or 0.
uint64_t AnnouncedPixels(const std::vector<uint8_t>& png) {
  if (png.size() < 24) return 0;
  return uint64_t{velmo::fuzz::BigEndian32(&png[16])} * velmo::fuzz::BigEndian32(&png[20]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  std::vector<uint8_t> png(data, data + size);
  if (AnnouncedPixels(png) > kMaxFuzzedPixels) return -1;
  fuzz::MendPngChecksums(png);
  static Environment env;
  static fuzz::MemoryFile file;
  const std::string& path = file.Hold(png.data(), png.size());
  fuzz::ReadThrough([&] { return OpenPngInput(ByteReader::Open(path)); }, env, 2);
  return 0;
}
