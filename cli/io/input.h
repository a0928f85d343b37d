#pragma once
// The interface of the velmo tool's video inputs (YUV4MPEG2, raw video, PNG,
// the built-in test card; see input_factory.h): each reads frames in order,
// once.

#include <avisynth.h>

#include "cli/io/rgb_order.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {

struct PngChunks;

class Input {
 public:
  virtual ~Input() = default;
  // The clip's description: format, size, rate, field order (from the y4m I
  // tag), frame-based. num_frames is the frame count when the input knows it
  // (files, the test card), else kUnknownFrameCount.
  virtual const VideoInfo& Info() const = 0;
  // Reads the next frame into a new frame from env. Returns false at a clean
  // end of input; throws Error naming the input and the frame when the input
  // is malformed or ends inside a frame.
  virtual bool Read(IScriptEnvironment& env, PVideoFrame& frame) = 0;
  // YUV4MPEG2 tags to carry to the output unchanged: the A and C tags when
  // the input gave them, then the X tags in input order. A y4m output uses
  // A and C only where they still describe the clip (see FormatY4mHeader).
  virtual std::vector<std::string> PassThroughTags() const { return {}; }
  // The order of packed RGB samples the input came in (rgb24 and the like are
  // red first), which a raw output of the same clip keeps.
  virtual RgbOrder PixelOrder() const { return RgbOrder::Blue; }
  // Makes a Read that waits on a pipe, now or later, fail with Error; safe to
  // call from any thread while another reads. For ending a run whose reader
  // thread may wait on a stalled program.
  virtual void CancelReads() {}
  // Throws Error naming the input when a file it reads in place changed
  // size under it, so that bytes read from it since may be wrong (zeros);
  // safe to call from any thread. What was made from frames read before the
  // call is sound when the call does not throw.
  virtual void CheckUnchanged() const {}
  // The ancillary chunks of a PNG input (colour profile, gamma, pixel size,
  // text), which a PNG output of the same clip carries; nullptr for others.
  virtual std::shared_ptr<const PngChunks> PngMetadata() const { return nullptr; }
};

// A frame count standing for "until the input ends": large, yet small enough
// that doubling it (SeparateFields) stays within an int.
constexpr int kUnknownFrameCount = 1 << 28;

}  // namespace velmo
