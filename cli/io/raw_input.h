// Raw video input: whole frames back to back, no header.
#ifndef VELMO_CLI_IO_RAW_INPUT_H
#define VELMO_CLI_IO_RAW_INPUT_H

#include "cli/io/byte_reader.h"
#include "cli/io/input.h"
#include "cli/io/raw_format.h"

#include <memory>

namespace velmo {

// The input reading frames of raw from reader. The frame count is known when
// reader is a regular file of whole frames.
std::unique_ptr<Input> OpenRawInput(std::unique_ptr<ByteReader> reader, const RawFormat& raw);

}  // namespace velmo

#endif
