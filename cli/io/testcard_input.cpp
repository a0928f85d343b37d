/*
 * Offers the generated test card in two ways: as a sequential input whose Read draws the next
 * frame until the count is reached, and as a clip that draws whichever frame it is asked for.
 * OpenTestCardInput expects a path that IsTestCardPath has accepted, and starts from defaults that
 * the optional fields replace.
 */
#include "cli/io/testcard_input.h"

#include "cli/io/field_text.h"
#include "cli/io/picture_size.h"
#include "cli/io/testcard.h"
#include "runtime/clips.h"
#include "runtime/error.h"
#include "runtime/frame_pool.h"
#include "runtime/video_format.h"

#include <string_view>

namespace velmo {

namespace {

constexpr std::string_view kName = "testcard";
constexpr PixelFormat kFormat = PixelFormat::YUV420;

class TestCardInput : public Input {
 public:
  TestCardInput(int width, int height, int frames)
      : vi_(MakeVideoInfo(kFormat, width, height, 25, 1, frames)) {}

  const VideoInfo& Info() const override { return vi_; }

  bool Read(IScriptEnvironment& env, PVideoFrame& frame) override {
    if (next_ >= vi_.num_frames) return false;
    frame = NewFrameToOverwrite(env, vi_);
    DrawTestCard(vi_, frame, next_++);
    return true;
  }

 private:
  VideoInfo vi_;
  int next_ = 0;
};

}  // namespace

PClip MakeTestCardClip(const VideoInfo& vi) {
  // vi is captured by value because the function can be called after this one has returned.
  return MakeFunctionClip(vi, [vi](int n, IScriptEnvironment* env) {
    PVideoFrame frame = NewFrameToOverwrite(*env, vi);
    DrawTestCard(vi, frame, n, true);
    return frame;
  });
}

bool IsTestCardPath(const std::string& path) {
  // A path shorter than kName simply compares unequal, and "testcards" fails because its next
  // character is neither the end nor a colon.
  return path.compare(0, kName.size(), kName) == 0 &&
         (path.size() == kName.size() || path[kName.size()] == ':');
}

std::unique_ptr<Input> OpenTestCardInput(const std::string& path) {
  int64_t width = 720;
  int64_t height = 480;
  int64_t frames = 50;
  // Empty for a bare "testcard", otherwise starting with the colon. From "testcard:1280x720:100"
  // the code below takes "1280x720" as size and "100" as frames.
  const std::string_view rest = std::string_view(path).substr(kName.size());
  if (!rest.empty()) {
    const std::string_view fields = rest.substr(1);
    const size_t colon = fields.find(':');
    const std::string_view size = fields.substr(0, colon);
    const size_t x = size.find('x');
    // "testcard:" fails here too, as its empty size has no 'x'. The limit on frames keeps a given
    // count from equalling kUnknownFrameCount.
    const bool ok = x != std::string_view::npos &&
                    ParseDecimal(size.substr(0, x), kMaxPictureSide + 1, &width) &&
                    ParseDecimal(size.substr(x + 1), kMaxPictureSide + 1, &height) &&
                    (colon == std::string_view::npos ||
                     ParseDecimal(fields.substr(colon + 1), kUnknownFrameCount - 1, &frames));
    if (!ok) {
      throw Error(Printable(path) +
                  ": expected testcard[:WxH[:FRAMES]], e.g. testcard:1280x720:100");
    }
  }
  const std::string problem = PictureSizeProblem(kFormat, width, height);
  if (!problem.empty()) throw Error(path + ": " + problem);
  if (frames < 1) throw Error(path + ": the test card needs at least 1 frame");
  return std::make_unique<TestCardInput>(static_cast<int>(width), static_cast<int>(height),
                                         static_cast<int>(frames));
}

}  // namespace velmo
