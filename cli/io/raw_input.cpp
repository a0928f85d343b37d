/*
 * Cuts a stream without any header into frames of frameBytes_ bytes, a size worked out from the
 * pixel format, width and height the caller supplies. The constructor settles the clip's
 * properties, and each Read then peeks for the end of input before it takes one payload. As the
 * stream has no marks between frames, a wrong description can go unnoticed until the last frame
 * comes up short.
 */
#include "cli/io/raw_input.h"

#include "cli/io/frame_payload.h"
#include "cli/io/picture_size.h"
#include "runtime/error.h"

namespace velmo {

namespace {

class RawInput : public Input {
 public:
  RawInput(std::unique_ptr<ByteReader> reader, const RawFormat& raw)
      : reader_(std::move(reader)), raw_(raw) {
    frameBytes_ = PictureBytes(raw.pixels.format, raw.width, raw.height);
    const int64_t remaining = reader_->RemainingFileBytes();
    int frames = kUnknownFrameCount;
    // A count is given only for a whole number of frames: at 518400 bytes a frame, 5184000 bytes
    // make 10, but one byte more leaves the count unknown. The upper bound also keeps the cast to
    // int in range.
    if (remaining >= 0 && remaining % frameBytes_ == 0 &&
        remaining / frameBytes_ < kUnknownFrameCount) {
      frames = static_cast<int>(remaining / frameBytes_);
    }
    vi_ = MakeVideoInfo(raw.pixels.format, raw.width, raw.height, raw.rate.numerator,
                        raw.rate.denominator, frames);
  }

  const VideoInfo& Info() const override { return vi_; }
  void CancelReads() override { reader_->Cancel(); }
  void CheckUnchanged() const override { reader_->CheckUnchanged(); }
  RgbOrder PixelOrder() const override { return raw_.pixels.order; }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    const uint8_t* head;
    // No byte at a frame boundary is the normal end of the clip; running out later, inside the
    // payload, is an error.
    if (reader_->Peek(1, &head) == 0) return false;
    PVideoFrame picture;
    const int64_t got = ReadFramePayload(*reader_, env, vi_, picture, raw_.pixels.order);
    if (got < frameBytes_) {
      // A cut-off raw frame is often a wrong size or format rather than a short file.
      throw Error(reader_->Name() + ": input ended inside frame " + std::to_string(next_) + " (" +
                  std::to_string(got) + " of " + std::to_string(frameBytes_) +
                  " bytes; is the raw format " + raw_.pixels.name + ":" +
                  std::to_string(raw_.width) + "x" + std::to_string(raw_.height) + " right?)");
    }
    frame = picture;
    ++next_;
    return true;
  }

 private:
  std::unique_ptr<ByteReader> reader_;
  RawFormat raw_;
  VideoInfo vi_;
  int64_t frameBytes_ = 0;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<Input> OpenRawInput(std::unique_ptr<ByteReader> reader, const RawFormat& raw) {
  return std::make_unique<RawInput>(std::move(reader), raw);
}

}  // namespace velmo
