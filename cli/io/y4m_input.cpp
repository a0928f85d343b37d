/*
 * Turns a YUV4MPEG2 stream into an input that delivers frames one by one. OpenY4mInput consumes
 * the header line, has it parsed and moves the reader into a Y4mInput, which owns it from then on.
 * The constructor derives the clip's VideoInfo from the header, counts the frames ahead where it
 * can, and fixes the properties that every frame will carry. Each Read then takes one FRAME line
 * and one picture from the reader's current position, so frames come strictly in stream order.
 * Malformed or truncated data ends in an Error that starts with the reader's name.
 */
#include "cli/io/y4m_input.h"

#include "cli/io/frame_payload.h"
#include "cli/io/picture_size.h"
#include "cli/io/y4m_header.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velmo {

namespace {

constexpr char kFrameLine[] = "FRAME\n";
constexpr size_t kFrameLineSize = sizeof(kFrameLine) - 1;

// The number of frames of a regular file when every frame is a plain FRAME
// line and a whole picture, else kUnknownFrameCount.
int CountFrames(const ByteReader& reader, int64_t frameBytes) {
  const int64_t remaining = reader.RemainingFileBytes();
  const int64_t step = kFrameLineSize + frameBytes;
  // The last test also keeps the cast to int in range and the count distinct from the sentinel. A
  // 720x480 YUV420 picture has 518400 bytes, so a step is 518406 and 1036812 remaining bytes make
  // 2 frames.
  if (remaining < 0 || remaining % step != 0 || remaining / step >= kUnknownFrameCount) {
    return kUnknownFrameCount;
  }
  const int count = static_cast<int>(remaining / step);
  for (int i = 0; i < count; ++i) {
    char line[kFrameLineSize];
    // A matching size is not enough: a FRAME line with parameters shifts everything after it, so
    // each expected position is checked for the plain line.
    if (!reader.ReadAhead(i * step, line, kFrameLineSize) ||
        std::memcmp(line, kFrameLine, kFrameLineSize) != 0) {
      return kUnknownFrameCount;
    }
  }
  return count;
}

// The frame properties a stream's header gives every frame, by their usual codes: _FieldBased
// 0 progressive, 1 bottom field first, 2 top field first (none when the interlacing is given as
// unknown); _ColorRange 0 full, 1 limited, from an XCOLORRANGE tag.
struct StreamProperties {
  std::optional<int> fieldBased;
  std::optional<int> colorRange;
};

StreamProperties PropertiesOf(const Y4mHeader& header) {
  StreamProperties properties;
  const auto& tags = header.keptTags;
  // With "I?" the property stays unset, which is not the same as 0: without that tag, an order
  // that is neither top nor bottom first is reported as progressive.
  if (std::find(tags.begin(), tags.end(), "I?") == tags.end()) {
    properties.fieldBased = header.fieldOrder == FieldOrder::TopFirst      ? 2
                            : header.fieldOrder == FieldOrder::BottomFirst ? 1
                                                                           : 0;
  }
  for (const std::string& tag : tags) {
    if (tag == "XCOLORRANGE=FULL") properties.colorRange = 0;
    if (tag == "XCOLORRANGE=LIMITED") properties.colorRange = 1;
  }
  return properties;
}

class Y4mInput : public Input {
 public:
  Y4mInput(std::unique_ptr<ByteReader> reader, const Y4mHeader& header)
      : reader_(std::move(reader)), tags_(header.keptTags), properties_(PropertiesOf(header)) {
    frameBytes_ = PictureBytes(header.format, header.width, header.height);
    // The count goes through the member, because the constructor's argument has already been moved
    // from, and needs frameBytes_ to be set first.
    vi_ = MakeVideoInfo(header.format, header.width, header.height, header.rate.numerator,
                        header.rate.denominator, CountFrames(*reader_, frameBytes_));
    SetFieldOrder(vi_, header.fieldOrder);
  }

  const VideoInfo& Info() const override { return vi_; }
  void CancelReads() override { reader_->Cancel(); }
  void CheckUnchanged() const override { reader_->CheckUnchanged(); }
  std::vector<std::string> PassThroughTags() const override { return tags_; }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    if (!ReadFrameLine()) return false;
    PVideoFrame picture;
    const int64_t got = ReadFramePayload(*reader_, env, vi_, picture);
    // A short picture is an error, never a last partial frame. The number in the message counts
    // from 0.
    if (got < frameBytes_) {
      throw Error(Where() + "input ended inside frame " + std::to_string(next_) + " (" +
                  std::to_string(got) + " of " + std::to_string(frameBytes_) + " bytes)");
    }
    AVSMap* props = env.getFramePropsRW(picture);
    if (properties_.fieldBased) {
      env.propSetInt(props, "_FieldBased", *properties_.fieldBased, PROPAPPENDMODE_REPLACE);
    }
    if (properties_.colorRange) {
      env.propSetInt(props, "_ColorRange", *properties_.colorRange, PROPAPPENDMODE_REPLACE);
    }
    // The caller's frame and the counter change only once the whole picture has arrived and has
    // its properties.
    frame = picture;
    ++next_;
    return true;
  }

 private:
  std::string Where() const { return reader_->Name() + ": "; }

  // Consumes the FRAME line of the next frame; false at a clean end of input.
  bool ReadFrameLine() {
    const uint8_t* head;
    const size_t n = reader_->Peek(kFrameLineSize, &head);
    // Nothing left exactly between two frames is the regular end of the stream; an end anywhere
    // later is an error.
    if (n == 0) return false;
    const std::string frame = "frame " + std::to_string(next_);
    // Parameters after "FRAME " are allowed and carry nothing this tool uses.
    const bool prefixOk = std::memcmp(head, kFrameLine, std::min<size_t>(n, 5)) == 0 &&
                          (n < kFrameLineSize || head[5] == ' ' || head[5] == '\n');
    if (!prefixOk) throw Error(Where() + frame + " does not start with a FRAME line");
    // A stream cut off after "FRA" passes the prefix test, which compares only the bytes present,
    // and is reported here as ended input rather than as a bad FRAME line.
    switch (reader_->ReadLine(kMaxY4mLine, line_)) {
      case ByteReader::LineStatus::Ok:
        return true;
      case ByteReader::LineStatus::TooLong:
        throw Error(Where() + "the FRAME line of " + frame + " is longer than " +
                    std::to_string(kMaxY4mLine) + " bytes");
      default:
        throw Error(Where() + "input ended inside " + frame + " (in its FRAME line)");
    }
  }

  std::unique_ptr<ByteReader> reader_;
  std::vector<std::string> tags_;
  StreamProperties properties_;
  VideoInfo vi_;
  int64_t frameBytes_ = 0;
  int next_ = 0;
  // Receives each FRAME line; kept as a member so that its storage can be reused from frame to
  // frame.
  std::string line_;
};

}  // namespace

std::unique_ptr<Input> OpenY4mInput(std::unique_ptr<ByteReader> reader) {
  std::string line;
  switch (reader->ReadLine(kMaxY4mLine, line)) {
    case ByteReader::LineStatus::Ok:
      break;
    case ByteReader::LineStatus::TooLong:
      throw Error(reader->Name() + ": YUV4MPEG2 header is longer than " +
                  std::to_string(kMaxY4mLine) + " bytes");
    default:
      throw Error(reader->Name() + ": input ended inside the YUV4MPEG2 header");
  }
  const Y4mHeader header = ParseY4mHeader(line, reader->Name());
  return std::make_unique<Y4mInput>(std::move(reader), header);
}

}  // namespace velmo
