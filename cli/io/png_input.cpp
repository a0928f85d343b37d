#include "cli/io/png_input.h"

#include "cli/io/frame_name_pattern.h"
#include "cli/io/picture_size.h"
#include "cli/io/png_chunks.h"
#include "cli/io/png_io.h"
#include "runtime/error.h"
#include "runtime/frame_pool.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstring>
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

// Grey becomes Y8 or Y16; everything with alpha (grey with alpha too, which
// has no format of its own) RGB32 or RGB64; other colour RGB24 or RGB48. 16-bit
// pictures keep their 16 bits; the others are 8-bit (palettes and grey of 1,
// 2 or 4 bits expanded).
PixelFormat FormatOfPng(const PngHeader& h) {
  const bool deep = h.depth == 16;
  if (HasAlpha(h)) return deep ? PixelFormat::RGB64 : PixelFormat::RGB32;
  if (IsGrey(h)) return deep ? PixelFormat::Y16 : PixelFormat::Y8;
  return deep ? PixelFormat::RGB48 : PixelFormat::RGB24;
}

bool LittleEndian() {
  const uint16_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// Sets the transforms to grey, BGR or BGRA of 8 or 16 bits (in the machine's
// byte order) and returns the bytes of a decoded row. The samples are kept as
// stored: no gamma or colour conversion, so that the chunks carried to an
// output still describe them. Runs under setjmp: trivially destructible
// locals only.
bool SetPngTransforms(png_structp png, png_infop info, const PngHeader* h, size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (h->type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (h->type == PNG_COLOR_TYPE_GRAY && h->depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (h->transparentColour) png_set_tRNS_to_alpha(png);
  if (h->depth == 16 && LittleEndian()) png_set_swap(png);
  if (IsGrey(*h) && HasAlpha(*h)) png_set_gray_to_rgb(png);
  if (!IsGrey(*h) || HasAlpha(*h)) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Decodes the picture into rows (one pointer per picture row, top first), and
// the chunks after it into info. Runs under setjmp: trivially destructible
// locals only.
bool ReadPngPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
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

// One PNG picture: its header read at construction, its pixels on Decode.
class PngPicture {
 public:
  explicit PngPicture(std::unique_ptr<ByteReader> reader)
      : reader_(std::move(reader)), io_(), png_(&io_) {
    io_.reader = reader_.get();
    PngHeader header{};
    if (!ReadPngHeader(png_.png(), png_.info(), &header)) Fail();
    // Checked before libpng sets up anything sized by the picture.
    format_ = FormatOfPng(header);
    const std::string problem = PictureSizeProblem(format_, header.width, header.height);
    if (!problem.empty()) throw Error(reader_->Name() + ": PNG picture: " + problem);
    width_ = static_cast<int>(header.width);
    height_ = static_cast<int>(header.height);
    size_t rowBytes = 0;
    if (!SetPngTransforms(png_.png(), png_.info(), &header, &rowBytes)) Fail();
    if (rowBytes != static_cast<size_t>(PlaneRowSize(format_, 0, width_))) {
      throw Error(reader_->Name() + ": PNG picture has an unexpected row layout");
    }
  }

  const std::string& Name() const { return reader_->Name(); }
  PixelFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Decodes the pixels into a new frame of vi (this picture's format and size) and collects
  // the picture's chunks into *chunks. Once only: libpng cannot be called again once it has
  // failed.
  PVideoFrame Decode(IScriptEnvironment& env, const VideoInfo& vi, PngChunks* chunks) {
    PVideoFrame picture = NewFrameToOverwrite(env, vi);
    std::vector<png_bytep> rows(height_);
    for (int r = 0; r < height_; ++r) rows[r] = WriteRow(picture, 0, r);
    if (!ReadPngPixels(png_.png(), png_.info(), rows.data())) Fail();
    CollectPngChunks(png_.png(), png_.info(), chunks);
    return picture;
  }

 private:
  [[noreturn]] void Fail() const { ThrowPngFailure(io_, reader_->Name(), 0); }

  std::unique_ptr<ByteReader> reader_;
  PngIo io_;
  PngReadStruct png_;
  PixelFormat format_ = PixelFormat::RGB24;
  int width_ = 0;
  int height_ = 0;
};

// The chunks of the first picture, which the clip's PNG output carries.
class PngInputBase : public Input {
 public:
  const VideoInfo& Info() const override { return vi_; }
  std::shared_ptr<const PngChunks> PngMetadata() const override { return chunks_; }

 protected:
  VideoInfo vi_{};
  std::shared_ptr<PngChunks> chunks_ = std::make_shared<PngChunks>();
};

class PngInput : public PngInputBase {
 public:
  explicit PngInput(std::unique_ptr<ByteReader> reader) : picture_(std::move(reader)) {
    vi_ = MakeVideoInfo(picture_.Format(), picture_.Width(), picture_.Height(), 25, 1, 1);
  }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    if (done_) return false;
    done_ = true;
    frame = picture_.Decode(env, vi_, chunks_.get());
    return true;
  }

 private:
  PngPicture picture_;
  bool done_ = false;
};

bool FileExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

// Numbered pictures from the first number of 0 to 4 that exists, as long as the numbers run
// on; each has the first one's format and size.
class PngSequenceInput : public PngInputBase {
 public:
  PngSequenceInput(const std::string& path, const FrameNamePattern& pattern)
      : path_(path), pattern_(pattern) {
    for (first_ = 0; first_ <= 4 && !FileExists(FrameFileName(pattern_, first_)); ++first_) {
    }
    if (first_ > 4) {
      throw Error(path_ + ": no picture of this sequence exists (looked for " +
                  FrameFileName(pattern_, 0) + " to " + FrameFileName(pattern_, 4) + ")");
    }
    int count = 1;
    while (count < kUnknownFrameCount - 1 && FileExists(FrameFileName(pattern_, first_ + count))) {
      ++count;
    }
    next_ = std::make_unique<PngPicture>(ByteReader::Open(FrameFileName(pattern_, first_)));
    vi_ = MakeVideoInfo(next_->Format(), next_->Width(), next_->Height(), 25, 1, count);
  }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    if (read_ == vi_.num_frames) return false;
    if (!next_) {
      next_ = std::make_unique<PngPicture>(ByteReader::Open(FrameFileName(pattern_, first_ + read_)));
      if (next_->Format() != FormatOf(vi_) || next_->Width() != vi_.width ||
          next_->Height() != vi_.height) {
        throw Error(next_->Name() + ": frame " + std::to_string(read_) + " is a " +
                    std::to_string(next_->Width()) + "x" + std::to_string(next_->Height()) + " " +
                    FormatName(next_->Format()) + " picture, unlike the " +
                    std::to_string(vi_.width) + "x" + std::to_string(vi_.height) + " " +
                    FormatName(FormatOf(vi_)) + " pictures before it");
      }
    }
    // The chunks of later pictures are read and dropped: the first one's describe the clip.
    PngChunks later;
    frame = next_->Decode(env, vi_, read_ == 0 ? chunks_.get() : &later);
    next_.reset();
    ++read_;
    return true;
  }

 private:
  std::string path_;
  FrameNamePattern pattern_;
  int first_ = 0;
  int read_ = 0;
  std::unique_ptr<PngPicture> next_;
};

}  // namespace

std::unique_ptr<Input> OpenPngInput(std::unique_ptr<ByteReader> reader) {
  return std::make_unique<PngInput>(std::move(reader));
}

std::unique_ptr<Input> OpenPngSequenceInput(const std::string& path) {
  FrameNamePattern pattern;
  if (!ParseFrameNamePattern(path, &pattern)) return nullptr;
  return std::make_unique<PngSequenceInput>(path, pattern);
}

}  // namespace velmo
