/*
 * Gives fuzz targets a file made of their bytes and a way to read it through. A target calls Hold,
 * then hands ReadThrough an opener for the returned path. An Error ends the reading quietly, while
 * a failed check goes to Require, which prints the process-wide context string and aborts.
 */
#include "fuzz/fuzz_input.h"

#include "cli/io/picture_size.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <sys/mman.h>
#include <zlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velmo::fuzz {

namespace {

std::string& Context() {
  static std::string context;
  return context;
}

}  // namespace

void SetContext(std::string context) { Context() = std::move(context); }

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, Context().c_str());
  std::abort();
}

MemoryFile::MemoryFile() : fd_(memfd_create("velmo-fuzz-input", MFD_CLOEXEC)) {
  Require(fd_ >= 0, "memfd_create");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

const std::string& MemoryFile::Hold(const uint8_t* data, size_t size) {
  // Emptying the file first keeps the tail of a longer earlier input out of a shorter one.
  Require(ftruncate(fd_, 0) == 0, "ftruncate");
  size_t done = 0;
  while (done < size) {
    // pwrite may take fewer bytes than asked, so the loop resumes at done; a size of 0 skips it.
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    Require(n > 0, "pwrite");
    done += static_cast<size_t>(n);
  }
  return path_;
}

namespace {

void RequireFrameOf(const VideoInfo& vi, const PVideoFrame& frame) {
  Require(static_cast<bool>(frame), "a frame was read");
  const PixelFormat format = FormatOf(vi);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    Require(frame->GetRowSize(plane) == PlaneRowSize(format, plane, vi.width) &&
                frame->GetHeight(plane) == PlaneHeight(format, plane, vi.height),
            "the frame has the input's size");
  }
}

}  // namespace

void ReadThrough(const std::function<std::unique_ptr<Input>()>& open, IScriptEnvironment& env,
                 int maxFrames) {
  std::unique_ptr<Input> input;
  try {
    input = open();
  } catch (const Error&) {
    return;
  }
  const VideoInfo& vi = input->Info();
  Require(PictureSizeProblem(FormatOf(vi), vi.width, vi.height).empty(),
          "the input's size is one the inputs accept");
  Require(vi.num_frames >= 0, "the frame count is not negative");
  for (int n = 0; n < maxFrames; ++n) {
    PVideoFrame frame;
    try {
      // A false return ends the reading without a failure, so fewer than maxFrames frames are
      // fine.
      if (!input->Read(env, frame)) return;
    } catch (const Error&) {
      return;
    }
    RequireFrameOf(vi, frame);
  }
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void MendPngChecksums(std::vector<uint8_t>& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian32(&png[at]);
    // The loop condition keeps this subtraction from wrapping below zero.
    if (length > png.size() - at - 12) return;
    // The CRC covers the type and data, not the length: for a 13-byte chunk at 8 it sums 17 bytes
    // from 12, is stored at 29, and the next chunk starts at 33.
    const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
    uint8_t* out = &png[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace velmo::fuzz
