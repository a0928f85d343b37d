#include "cli/io/png_output.h"

#include "cli/io/byte_writer.h"
#include "cli/io/frame_name_pattern.h"
#include "cli/io/frame_payload.h"
#include "cli/io/output_format.h"
#include "cli/io/png_io.h"
#include "runtime/error.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <csetjmp>
#include <new>
#include <vector>

namespace velmo {

namespace {

// Writes a whole picture from rows (one pointer per picture row, top first).
// Runs under setjmp: trivially destructible locals only.
bool WritePngPicture(png_structp png, png_infop info, int width, int height, int type,
                     png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (type != PNG_COLOR_TYPE_GRAY) png_set_bgr(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Owns libpng's write structures.
class PngWriteStruct {
 public:
  explicit PngWriteStruct(PngIo* io) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, io, OnPngError, OnPngWarning);
    if (png_ == nullptr) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_write_struct(&png_, nullptr);
      throw std::bad_alloc();
    }
    png_set_write_fn(png_, io, OnPngWrite, OnPngFlush);
  }
  ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
  PngWriteStruct(const PngWriteStruct&) = delete;
  PngWriteStruct& operator=(const PngWriteStruct&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

class PngOutput : public Output {
 public:
  PngOutput(const std::string& path, const VideoInfo& vi) : path_(path), vi_(vi) {
    perFrame_ = ParseFrameNamePattern(path, &pattern_);
    const PixelFormat format = FormatOf(vi);
    type_ = format == PixelFormat::Y8      ? PNG_COLOR_TYPE_GRAY
            : format == PixelFormat::RGB32 ? PNG_COLOR_TYPE_RGB_ALPHA
                                           : PNG_COLOR_TYPE_RGB;
  }

  void Write(const PVideoFrame& frame, int n) override {
    CheckFrameSize(frame, vi_, OutputName(path_), n);
    if (!perFrame_ && written_ > 0) {
      throw Error(OutputName(path_) + ": a PNG file holds one frame; frame " + std::to_string(n) +
                  " cannot be written (put %d in the name, e.g. frame%04d.png, for one file per "
                  "frame)");
    }
    const std::string path = perFrame_ ? FrameFileName(pattern_, n) : path_;
    std::unique_ptr<ByteWriter> writer = ByteWriter::Create(path);
    writer->SetFrame(n);
    // libpng takes non-const rows but only reads them when writing.
    std::vector<png_bytep> rows(vi_.height);
    for (int r = 0; r < vi_.height; ++r) rows[r] = const_cast<BYTE*>(ReadRow(frame, 0, r));
    PngIo io;
    io.writer = writer.get();
    {
      PngWriteStruct png(&io);
      if (!WritePngPicture(png.png(), png.info(), vi_.width, vi_.height, type_, rows.data())) {
        ThrowPngFailure(io, writer->Name(), n);
      }
    }
    writer->Close();
    ++written_;
  }

  void Close() override {}

 private:
  std::string path_;
  VideoInfo vi_;
  int type_ = PNG_COLOR_TYPE_RGB;
  bool perFrame_ = false;
  FrameNamePattern pattern_;
  int written_ = 0;
};

}  // namespace

std::unique_ptr<Output> OpenPngOutput(const std::string& path, const VideoInfo& vi) {
  return std::make_unique<PngOutput>(path, vi);
}

}  // namespace velmo
