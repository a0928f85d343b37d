// The tool's script parser and the runtime's argument matching on arbitrary
// text: the script is parsed, applied to a small frame-based clip through the
// built-ins and the module, and the first and last frames of its result are
// made.
#include "cli/script.h"
#include "fuzz/fuzz_input.h"
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/frame_rows.h"
#include "runtime/video_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace velmo;

// Four 64x48 frames of 4:2:0, top field first, each byte its own.
PClip MakeSource(Environment& env) {
  VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 64, 48, 25, 1, 4);
  SetFieldOrder(vi, FieldOrder::TopFirst);
  std::vector<PVideoFrame> frames;
  uint32_t state = 1;
  for (int n = 0; n < vi.num_frames; ++n) {
    PVideoFrame frame = env.NewVideoFrame(vi);
    for (int i = 0; i < PlaneCount(PixelFormat::YUV420); ++i) {
      const int plane = PlaneId(i);
      for (int r = 0; r < frame->GetHeight(plane); ++r) {
        BYTE* row = WriteRow(frame, plane, r);
        for (int c = 0; c < frame->GetRowSize(plane); ++c) {
          state = state * 1664525u + 1013904223u;
          row[c] = static_cast<BYTE>(state >> 24);
        }
      }
    }
    frames.push_back(frame);
  }
  return MakeMemoryClip(vi, frames);
}

void RequireFrameOf(const VideoInfo& vi, const PVideoFrame& frame) {
  fuzz::Require(static_cast<bool>(frame), "the result gives a frame");
  const PixelFormat format = FormatOf(vi);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    fuzz::Require(frame->GetRowSize(plane) == PlaneRowSize(format, plane, vi.width) &&
                      frame->GetHeight(plane) == PlaneHeight(format, plane, vi.height),
                  "the result's frames have its size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Environment env;
  static const std::string description = env.LoadPlugin(VELMO_MODULE_FILE);
  static const PClip source = MakeSource(env);

  PClip result;
  try {
    const Script script = ParseScript(std::string(reinterpret_cast<const char*>(data), size));
    result = ApplyScript(script, env, source);
  } catch (const Error&) {
    return 0;
  }
  // A script that was accepted must give its frames.
  const VideoInfo& vi = result->GetVideoInfo();
  fuzz::Require(vi.num_frames > 0, "the result has frames");
  RequireFrameOf(vi, result->GetFrame(0, &env));
  RequireFrameOf(vi, result->GetFrame(vi.num_frames - 1, &env));
  return 0;
}
