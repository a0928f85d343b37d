/*
 * Decides which reader handles an input and hands it over opened. The test card is settled from
 * the path alone, a numbered PNG sequence from a path that names no file, and the rest from the
 * first bytes peeked through a ByteReader that then moves into the chosen input.
 */
#include "cli/io/input_factory.h"

#include "cli/io/byte_reader.h"
#include "cli/io/png_input.h"
#include "cli/io/raw_format.h"
#include "cli/io/raw_input.h"
#include "cli/io/testcard_input.h"
#include "cli/io/y4m_input.h"
#include "runtime/error.h"

#include <sys/stat.h>

#include <cstring>

namespace velmo {

std::unique_ptr<Input> OpenInput(const InputSpec& request) {
  if (request.raw.empty() && IsTestCardPath(request.path)) return OpenTestCardInput(request.path);
  // The description is checked before the file is touched.
  const bool raw = !request.raw.empty();
  const RawFormat rawFormat = raw ? ParseRawFormat(request.raw) : RawFormat{};
  struct stat status;
  // An existing file with '%' in its name is opened as that file. When no sequence comes back,
  // control falls through to the plain open below.
  if (!raw && request.path.find('%') != std::string::npos &&
      stat(request.path.c_str(), &status) != 0) {
    if (std::unique_ptr<Input> sequence = OpenPngSequenceInput(request.path)) return sequence;
  }
  std::unique_ptr<ByteReader> reader = ByteReader::Open(request.path);
  const uint8_t* head;
  const size_t n = reader->Peek(9, &head);
  // Checked ahead of the raw branch, so empty raw video is refused too.
  if (n == 0) throw Error(reader->Name() + ": input is empty");
  if (raw) return OpenRawInput(std::move(reader), rawFormat);
  if (n >= 9 && std::memcmp(head, "YUV4MPEG2", 9) == 0) return OpenY4mInput(std::move(reader));
  static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return OpenPngInput(std::move(reader));
  throw Error(reader->Name() +
              ": not a YUV4MPEG2 stream or a PNG picture; for raw video give --raw "
              "FORMAT:WxH[:FPS]");
}

}  // namespace velmo
