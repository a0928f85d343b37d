#pragma once
// PNG input: one picture as a one-frame clip, or a numbered sequence of them.

#include "cli/io/byte_reader.h"
#include "cli/io/input.h"

#include <memory>
#include <string>

namespace velmo {

// Reads the PNG header from reader (positioned at the PNG signature). The
// clip is RGB24 for colour, RGB32 for colour or grey with alpha (an alpha
// channel or a transparent colour), Y8 for grey; RGB48, RGB64 and Y16 for the
// same of 16 bits, which are kept. Palettes and grey of 1, 2 or 4 bits are
// expanded to 8 bits; interlaced pictures are read whole. The samples are
// taken as stored, without gamma or colour conversion. 25 fps, one frame.
// Throws Error naming the input for a corrupt, truncated or oversized picture.
std::unique_ptr<Input> OpenPngInput(std::unique_ptr<ByteReader> reader);

// A numbered sequence of PNG pictures when path holds a frame number
// conversion as PNG outputs take it ("frame%04d.png", see
// ParseFrameNamePattern): frame 0 is the first of the numbers 0 to 4 whose
// file exists, and the frames run on while the next number's file exists. Each
// picture must have the first one's format and size. nullptr when path holds
// no conversion. Throws Error naming the path or the file at fault.
std::unique_ptr<Input> OpenPngSequenceInput(const std::string& path);

}  // namespace velmo
