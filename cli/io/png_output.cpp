/*
 * Writes the frames of a clip as PNG pictures through libpng, either one file per frame or a
 * single file for a single frame. The constructor settles the path pattern, colour type and sample
 * depth once, and each Write then opens its own file, encodes the whole picture and closes it, so
 * no file stays open between frames. A libpng failure jumps back into WritePngPicture, comes out
 * as false and only then becomes an exception from what the callbacks left in PngIo. Write catches
 * that Error to remove the partial file where it can.
 */
#include "cli/io/png_output.h"

#include "cli/io/byte_writer.h"
#include "cli/io/frame_name_pattern.h"
#include "cli/io/frame_payload.h"
#include "cli/io/output_format.h"
#include "cli/io/png_io.h"
#include "runtime/error.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace velmo {

namespace {

// PNG stores 16-bit samples high byte first, so the writer must know the machine's order. The
// value 1 lies in memory as 01 00 on a little-endian machine, which makes the first byte 1.
bool LittleEndian() {
  const uint16_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// Writes a whole picture of depth bits from rows (one pointer per picture
// row, top first, samples in the machine's byte order), with chunks when
// given; texts is scratch for them. Runs under setjmp: trivially destructible
// locals only.
bool WritePngPicture(png_structp png, png_infop info, int width, int height, int depth, int type,
                     png_bytepp rows, const PngChunks* chunks, std::vector<png_text>* texts) {
  // A libpng error in any call below lands here a second time with a nonzero value, and the caller
  // gets false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The chunks must be on info before png_write_info, which writes them ahead of the pixels.
  if (chunks != nullptr) SetPngChunks(png, info, *chunks, texts);
  png_write_info(png, info);
  if (type != PNG_COLOR_TYPE_GRAY) png_set_bgr(png);
  if (depth == 16 && LittleEndian()) png_set_swap(png);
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
      // The destructor does not run for a constructor that throws, so the first structure is freed
      // by hand.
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
  PngOutput(const std::string& path, const VideoInfo& vi, std::shared_ptr<const PngChunks> chunks)
      : path_(path), vi_(vi), chunks_(std::move(chunks)) {
    // pattern_ is used only when this returns true; otherwise path_ names the one file.
    perFrame_ = ParseFrameNamePattern(path, &pattern_);
    const PixelFormat format = FormatOf(vi);
    type_ = IsLumaOnly(format) ? PNG_COLOR_TYPE_GRAY
            : HasAlpha(format) ? PNG_COLOR_TYPE_RGB_ALPHA
                               : PNG_COLOR_TYPE_RGB;
    depth_ = SampleBits(format);
  }

  void Write(const PVideoFrame& frame, int n) override {
    CheckFrameSize(frame, vi_, OutputName(path_), n);
    // What counts is the number of pictures written, not n: a single file may hold frame 7 if that
    // comes first.
    if (!perFrame_ && written_ > 0) {
      throw Error(OutputName(path_) + ": a PNG file holds one frame; frame " + std::to_string(n) +
                  " cannot be written (put %d in the name, e.g. frame%04d.png, for one file per "
                  "frame)");
    }
    const std::string path = perFrame_ ? FrameFileName(pattern_, n) : path_;
    std::unique_ptr<ByteWriter> writer = ByteWriter::Create(path);
    writer->SetFrame(n);
    try {
      WritePicture(frame, n, writer.get());
    } catch (const Error& e) {
      // Part of a picture is no picture: a file of this run's own is removed.
      if (path == "-" || !writer->Cuttable() || unlink(path.c_str()) != 0) throw;
      throw Error(e.what() + std::string("; the unfinished file was removed"));
    }
    // Reached only after success, so a failed frame does not use up the single file.
    ++written_;
  }

  // Each Write has already closed its own file.
  void Close() override {}

 private:
  // Writes frame n as a whole PNG file through writer and closes it.
  void WritePicture(const PVideoFrame& frame, int n, ByteWriter* writer) {
    // libpng takes non-const rows but only reads them when writing.
    std::vector<png_bytep> rows(vi_.height);
    for (int r = 0; r < vi_.height; ++r) rows[r] = const_cast<BYTE*>(ReadRow(frame, 0, r));
    PngIo io;
    io.writer = writer;
    // Kept outside WritePngPicture because a longjmp there would skip the vector's destructor.
    std::vector<png_text> texts;
    {
      PngWriteStruct png(&io);
      if (!WritePngPicture(png.png(), png.info(), vi_.width, vi_.height, depth_, type_,
                           rows.data(), chunks_.get(), &texts)) {
        ThrowPngFailure(io, writer->Name(), n);
      }
    }
    writer->Close();
  }

  std::string path_;
  VideoInfo vi_;
  std::shared_ptr<const PngChunks> chunks_;
  int type_ = PNG_COLOR_TYPE_RGB;
  int depth_ = 8;
  bool perFrame_ = false;
  FrameNamePattern pattern_;
  int written_ = 0;
};

}  // namespace

std::unique_ptr<Output> OpenPngOutput(const std::string& path, const VideoInfo& vi,
                                      std::shared_ptr<const PngChunks> chunks) {
  return std::make_unique<PngOutput>(path, vi, std::move(chunks));
}

}  // namespace velmo
