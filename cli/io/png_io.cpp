#include "cli/io/png_io.h"

#include "runtime/error.h"

#include <cstdio>

namespace velmo {

namespace {

PngIo& IoOf(png_structp png) { return *static_cast<PngIo*>(png_get_io_ptr(png)); }

// These run inside libpng and must not throw; they say whether all went well.
bool FetchBytes(PngIo& io, png_bytep data, size_t n) noexcept {
  try {
    if (io.reader->Read(data, n) == n) return true;
    io.truncated = true;
  } catch (...) {
    io.failure = std::current_exception();
  }
  return false;
}

bool StoreBytes(PngIo& io, png_const_bytep data, size_t n) noexcept {
  try {
    io.writer->Append(data, n);
    return true;
  } catch (...) {
    io.failure = std::current_exception();
  }
  return false;
}

}  // namespace

void OnPngError(png_structp png, png_const_charp message) {
  PngIo& io = *static_cast<PngIo*>(png_get_error_ptr(png));
  std::snprintf(io.message, sizeof io.message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {
  // Warnings (an odd ancillary chunk, ...) do not stop the picture.
}

void OnPngRead(png_structp png, png_bytep data, size_t n) {
  if (!FetchBytes(IoOf(png), data, n)) png_error(png, "read failed");
}

void OnPngWrite(png_structp png, png_bytep data, size_t n) {
  if (!StoreBytes(IoOf(png), data, n)) png_error(png, "write failed");
}

void OnPngFlush(png_structp) {
  // The writer flushes whole files when they are complete.
}

void ThrowPngFailure(const PngIo& io, const std::string& name, int frame) {
  if (io.failure) std::rethrow_exception(io.failure);
  if (io.writer != nullptr) {
    throw Error(name + ": cannot write frame " + std::to_string(frame) + " as PNG (" + io.message +
                ")");
  }
  if (io.truncated) throw Error(name + ": the PNG picture is truncated");
  throw Error(name + ": corrupt PNG picture (" + std::string(io.message) + ")");
}

}  // namespace velmo
