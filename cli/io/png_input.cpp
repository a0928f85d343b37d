#include "cli/io/png_input.h"

#include "cli/io/picture_size.h"
#include "cli/io/png_io.h"
#include "runtime/error.h"
#include "runtime/frame_pool.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <csetjmp>
#include <new>
#include <vector>

namespace velmo {

namespace {

struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int type;
  int depth;
  bool transparentColour;  // a tRNS chunk
};

// Reads the chunks up to the pixels. Runs under setjmp: trivially
// destructible locals only.
bool ReadPngHeader(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->type = png_get_color_type(png, info);
  header->depth = png_get_bit_depth(png, info);
  header->transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  return true;
}

bool IsGrey(const PngHeader& h) { return (h.type & PNG_COLOR_MASK_COLOR) == 0; }
bool HasAlpha(const PngHeader& h) {
  return (h.type & PNG_COLOR_MASK_ALPHA) != 0 || h.transparentColour;
}

// Grey becomes Y8; everything with alpha (grey with alpha too, which has no
// format of its own) RGB32; other colour RGB24.
PixelFormat FormatOfPng(const PngHeader& h) {
  if (HasAlpha(h)) return PixelFormat::RGB32;
  return IsGrey(h) ? PixelFormat::Y8 : PixelFormat::RGB24;
}

// Sets the transforms to 8-bit grey, BGR or BGRA and returns the bytes of a
// decoded row. Runs under setjmp: trivially destructible locals only.
bool SetPngTransforms(png_structp png, png_infop info, const PngHeader* h, size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (h->type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (h->type == PNG_COLOR_TYPE_GRAY && h->depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (h->transparentColour) png_set_tRNS_to_alpha(png);
  if (h->depth == 16) png_set_scale_16(png);
  if (IsGrey(*h) && HasAlpha(*h)) png_set_gray_to_rgb(png);
  if (!IsGrey(*h) || HasAlpha(*h)) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Decodes the picture into rows (one pointer per picture row, top first).
// Runs under setjmp: trivially destructible locals only.
bool ReadPngPixels(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Owns libpng's read structures.
class PngReadStruct {
 public:
  explicit PngReadStruct(PngIo* io) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, io, OnPngError, OnPngWarning);
    if (png_ == nullptr) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw std::bad_alloc();
    }
    png_set_read_fn(png_, io, OnPngRead);
  }
  ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

class PngInput : public Input {
 public:
  explicit PngInput(std::unique_ptr<ByteReader> reader)
      : reader_(std::move(reader)), io_(), png_(&io_) {
    io_.reader = reader_.get();
    PngHeader header{};
    if (!ReadPngHeader(png_.png(), png_.info(), &header)) Fail();
    // Checked before libpng sets up anything sized by the picture.
    const PixelFormat format = FormatOfPng(header);
    const std::string problem = PictureSizeProblem(format, header.width, header.height);
    if (!problem.empty()) throw Error(reader_->Name() + ": PNG picture: " + problem);
    vi_ = MakeVideoInfo(format, static_cast<int>(header.width), static_cast<int>(header.height), 25,
                        1, 1);
    size_t rowBytes = 0;
    if (!SetPngTransforms(png_.png(), png_.info(), &header, &rowBytes)) Fail();
    if (rowBytes != static_cast<size_t>(PlaneRowSize(format, 0, vi_.width))) {
      throw Error(reader_->Name() + ": PNG picture has an unexpected row layout");
    }
  }

  const VideoInfo& Info() const override { return vi_; }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    if (done_) return false;
    // libpng cannot be called again once it has failed, so there is one try.
    done_ = true;
    PVideoFrame picture = NewFrameToOverwrite(env, vi_);
    std::vector<png_bytep> rows(vi_.height);
    for (int r = 0; r < vi_.height; ++r) rows[r] = WriteRow(picture, 0, r);
    if (!ReadPngPixels(png_.png(), rows.data())) Fail();
    frame = picture;
    return true;
  }

 private:
  [[noreturn]] void Fail() const { ThrowPngFailure(io_, reader_->Name(), 0); }

  std::unique_ptr<ByteReader> reader_;
  PngIo io_;
  PngReadStruct png_;
  VideoInfo vi_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<Input> OpenPngInput(std::unique_ptr<ByteReader> reader) {
  return std::make_unique<PngInput>(std::move(reader));
}

}  // namespace velmo
