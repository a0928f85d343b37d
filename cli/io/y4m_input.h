#pragma once
// YUV4MPEG2 input.

#include "cli/io/byte_reader.h"
#include "cli/io/input.h"

#include <memory>

namespace velmo {

// Reads the stream header from reader (positioned at "YUV4MPEG2") and returns
// the input that reads its frames. The frame count is known when reader is a
// regular file holding only plain "FRAME" lines and whole frames.
std::unique_ptr<Input> OpenY4mInput(std::unique_ptr<ByteReader> reader);

}  // namespace velmo
