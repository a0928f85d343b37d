// The YUV4MPEG2 reader on arbitrary bytes: a stream header and its frames,
// read from a regular file as the tool reads -i FILE.
#include "cli/io/byte_reader.h"
#include "cli/io/y4m_input.h"
#include "fuzz/fuzz_input.h"
#include "runtime/environment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  static Environment env;
  static fuzz::MemoryFile file;
  const std::string& path = file.Hold(data, size);
  fuzz::ReadThrough([&] { return OpenY4mInput(ByteReader::Open(path)); }, env, 8);
  return 0;
}
