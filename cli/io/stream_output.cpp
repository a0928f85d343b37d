#include "cli/io/stream_output.h"

#include "cli/io/frame_payload.h"
#include "cli/io/y4m_header.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <cstring>
#include <string>

namespace velmo {

namespace {

class StreamOutput : public Output {
 public:
  StreamOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi, bool y4m, RgbOrder order)
      : writer_(std::move(writer)), vi_(vi), y4m_(y4m), order_(order) {}

  void Write(const PVideoFrame& frame, int n) override {
    CheckFrameSize(frame, vi_, writer_->Name(), n);
    writer_->SetFrame(n);
    try {
      if (y4m_) writer_->Append("FRAME\n", 6);
      WriteFramePayload(*writer_, vi_, frame, order_);
      // Whole frames go out at once, so that a failure names the frame it hit.
      writer_->Flush();
    } catch (const Error& e) {
      throw Error(e.what() + CutBackToWholeFrames());
    }
    wholeBytes_ = writer_->Written();
    ++wholeFrames_;
  }

  void Close() override {
    // Takes back the last frame's number, so that it does not stay set while the writer closes.
    writer_->SetFrame(-1);
    writer_->Close();
  }

 private:
  // After a failed write (a full disk): a regular file is cut back to the
  // frames written whole before, so that it stays a stream every reader
  // takes. Returns what the message adds about the file.
  std::string CutBackToWholeFrames() {
    if (!writer_->Cuttable()) return {};
    const int error = writer_->CutTo(wholeBytes_);
    if (error != 0) {
      return std::string("; the file could not be cut back to its whole frames: ") +
             std::strerror(error);
    }
    if (wholeFrames_ == 0) return "; the file holds no frame";
    return "; the file holds the " +
           (wholeFrames_ == 1 ? std::string("1 frame") : std::to_string(wholeFrames_) + " frames") +
           " written before it";
  }

  std::unique_ptr<ByteWriter> writer_;
  VideoInfo vi_;
  bool y4m_;
  RgbOrder order_;
  // What the file holds up to the end of its last whole frame (a y4m
  // header only once a frame follows it).
  int64_t wholeBytes_ = 0;
  int wholeFrames_ = 0;
};

}  // namespace

std::unique_ptr<Output> OpenY4mOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi,
                                      const std::vector<std::string>& tags, bool header) {
  if (header) {
    const std::string text = FormatY4mHeader(vi, tags);
    writer->Append(text.data(), text.size());
  }
  return std::make_unique<StreamOutput>(std::move(writer), vi, true, RgbOrder::Blue);
}

std::unique_ptr<Output> OpenRawOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi,
                                      RgbOrder order) {
  return std::make_unique<StreamOutput>(std::move(writer), vi, false, order);
}

}  // namespace velmo
