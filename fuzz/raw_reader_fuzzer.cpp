// The raw video reader: the input is the --raw description, a line break and
// the bytes of the file, which is read as the tool reads -i FILE --raw DESC.
#include "cli/io/input_factory.h"
#include "fuzz/fuzz_input.h"
#include "runtime/environment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo;
  static Environment env;
  static fuzz::MemoryFile file;
  const uint8_t* end = data + size;
  const uint8_t* newline = std::find(data, end, '\n');
  // An empty description would mean "not raw" to the tool.
  if (newline == end || newline == data) return -1;
  const std::string description(data, newline);
  const std::string& path = file.Hold(newline + 1, static_cast<size_t>(end - newline - 1));
  fuzz::ReadThrough([&] { return OpenInput({path, description}); }, env, 8);
  return 0;
}
