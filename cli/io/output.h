#pragma once
// The interface of the velmo tool's video outputs (YUV4MPEG2, raw video,
// PNG; see output_factory.h).

#include <avisynth.h>

#include <exception>

namespace velmo {

// What an output writes; Auto: chosen from its path (see ChooseOutputFormat).
enum class OutputFormat { Auto, Y4m, Raw, Png };

class Output {
 public:
  virtual ~Output() = default;
  // Writes one whole frame (frame number n of the clip, counting from 0).
  // Throws Error naming the output and the frame when it cannot be written,
  // e.g. a full disk; a reader that went away raises OutputClosed.
  virtual void Write(const PVideoFrame& frame, int n) = 0;
  // Flushes and closes; throws Error if buffered data could not be written.
  virtual void Close() = 0;
};

// The reader of the output (a pipe) has gone away.
class OutputClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "output closed by its reader"; }
};

}  // namespace velmo
