/*
 * Writes a clip as a plain succession of frame payloads, with one class serving both YUV4MPEG2 and
 * raw output: y4m_ decides whether a FRAME line precedes each payload. The stream header is
 * appended once by the opening function, so Write never deals with it.
 */
#include "cli/io/stream_output.h"

#include "cli/io/frame_payload.h"
#include "cli/io/y4m_header.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

namespace velmo {

namespace {

class StreamOutput : public Output {
 public:
  StreamOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi, bool y4m, RgbOrder order)
      : writer_(std::move(writer)), vi_(vi), y4m_(y4m), order_(order) {}

  void Write(const PVideoFrame& frame, int n) override {
    CheckFrameSize(frame, vi_, writer_->Name(), n);
    writer_->SetFrame(n);
    if (y4m_) writer_->Append("FRAME\n", 6);
    WriteFramePayload(*writer_, vi_, frame, order_);
    // Whole frames go out at once, so that a failure names the frame it hit.
    writer_->Flush();
  }

  void Close() override {
    // Takes back the last frame's number, so that it does not stay set while the writer closes.
    writer_->SetFrame(-1);
    writer_->Close();
  }

 private:
  std::unique_ptr<ByteWriter> writer_;
  VideoInfo vi_;
  bool y4m_;
  RgbOrder order_;
};

}  // namespace

std::unique_ptr<Output> OpenY4mOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi,
                                      const std::vector<std::string>& tags) {
  const std::string header = FormatY4mHeader(vi, tags);
  // The header has to go out before the move below, which leaves writer empty.
  writer->Append(header.data(), header.size());
  return std::make_unique<StreamOutput>(std::move(writer), vi, true, RgbOrder::Blue);
}

std::unique_ptr<Output> OpenRawOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi,
                                      RgbOrder order) {
  return std::make_unique<StreamOutput>(std::move(writer), vi, false, order);
}

}  // namespace velmo
