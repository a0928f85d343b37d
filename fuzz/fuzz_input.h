#pragma once
// What the fuzz targets share: the fuzzer's bytes as a file that the tool's
// inputs open, reading an input through as the tool does, and the check that
// turns a wrong answer into a crash the fuzzer reports.

#include "cli/io/input.h"

#include <avisynth.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo::fuzz {

// Aborts, printing what and the context last set, unless condition holds.
void Require(bool condition, const char* what);
// Describes the input being checked, for the report of a failed Require.
void SetContext(std::string context);

// A regular file in memory, rewritten for every input, so that the readers
// take the path of a file whose length they know.
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the file hold the size bytes at data; returns a path that opens it.
  const std::string& Hold(const uint8_t* data, size_t size);

 private:
  int fd_;
  std::string path_;
};

// Opens an input with open and reads up to maxFrames frames from it with env,
// as the tool does. An Error is the expected refusal of a malformed input and
// ends the reading; any other exception escapes. Aborts when the description
// or a frame is not what an input may give.
void ReadThrough(const std::function<std::unique_ptr<Input>()>& open, IScriptEnvironment& env,
                 int maxFrames);

// The 4 bytes at p as a big-endian number, as PNG stores its lengths and sizes.
uint32_t BigEndian32(const uint8_t* p);

// Rewrites the checksum of each chunk of a PNG after its 8-byte signature, as
// far as whole chunks go, so that mutations reach the decoding instead of
// stopping at the checksum.
void MendPngChecksums(std::vector<uint8_t>& png);

}  // namespace velmo::fuzz
