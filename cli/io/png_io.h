#pragma once
// The bridge between libpng and the tool's byte streams and errors.
//
// libpng reports failures by longjmp. Every libpng call that can fail runs in
// a function that calls setjmp and keeps only trivially destructible objects,
// so that no C++ destructor is skipped; the callbacks below never let a C++
// exception into libpng's C frames. Failures are kept in PngIo and turned
// into exceptions once the jump has landed.

#include "cli/io/byte_reader.h"
#include "cli/io/byte_writer.h"

#include <png.h>

#include <exception>
#include <string>

namespace velmo {

// What the callbacks work on and what they learned; lives outside every
// setjmp scope.
struct PngIo {
  ByteReader* reader = nullptr;  // for reading
  ByteWriter* writer = nullptr;  // for writing
  std::exception_ptr failure;    // thrown by reader or writer
  bool truncated = false;        // the input ended early
  char message[256] = "";        // libpng's error text
};

// libpng callbacks; each takes the PngIo given as error and io pointer.
void OnPngError(png_structp png, png_const_charp message);
void OnPngWarning(png_structp png, png_const_charp message);
void OnPngRead(png_structp png, png_bytep data, size_t n);
void OnPngWrite(png_structp png, png_bytep data, size_t n);
void OnPngFlush(png_structp png);

// Throws the failure io recorded: the stream's own exception when there is
// one, else Error "NAME: the PNG picture is truncated" or
// "NAME: corrupt PNG picture (LIBPNG MESSAGE)" when reading, or
// "NAME: cannot write frame N as PNG (LIBPNG MESSAGE)" when writing.
[[noreturn]] void ThrowPngFailure(const PngIo& io, const std::string& name, int frame);

}  // namespace velmo
