#pragma once
// Raw video input: whole frames back to back, no header.

#include "cli/io/byte_reader.h"
#include "cli/io/input.h"
#include "cli/io/raw_format.h"

#include <memory>

namespace velmo {

// The input reading frames of raw from reader. The frame count is known when
// reader is a regular file of whole frames.
std::unique_ptr<Input> OpenRawInput(std::unique_ptr<ByteReader> reader, const RawFormat& raw);

}  // namespace velmo
