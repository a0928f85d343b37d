// PNG input: one picture as a one-frame clip.
#ifndef VELMO_CLI_IO_PNG_INPUT_H
#define VELMO_CLI_IO_PNG_INPUT_H

#include "cli/io/byte_reader.h"
#include "cli/io/input.h"

#include <memory>

namespace velmo {

// Reads the PNG header from reader (positioned at the PNG signature). The
// clip is RGB24 for colour, RGB32 for colour or grey with alpha (an alpha
// channel or a transparent colour), Y8 for grey; palettes are expanded and
// 16-bit samples scaled to 8 bits. 25 fps, one frame. Throws Error naming the
// input for a corrupt, truncated or oversized picture.
std::unique_ptr<Input> OpenPngInput(std::unique_ptr<ByteReader> reader);

}  // namespace velmo

#endif
