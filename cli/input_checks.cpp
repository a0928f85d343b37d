/*
 * Checks the input early in a run, first by file size alone and then by actually fetching frame 0.
 * The size check applies only where a file's length says something about its frames, and lets
 * everything else through. Failures are thrown as Error with the input's name or the frame the run
 * asked for.
 */
#include "cli/input_checks.h"

#include "cli/io/picture_size.h"
#include "runtime/video_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace velmo {

std::string InputName(const std::string& path) { return path == "-" ? "stdin" : path; }

void CheckInputHoldsAFrame(const Options& options, const VideoInfo& vi) {
  const bool stdinFile = options.input == "-";
  const int fd = stdinFile ? 0 : open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened is passed over without a message.
  if (fd < 0) return;
  struct stat st;
  char magic[9] = {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Raw input has no signature to look for, so the option alone decides. pread leaves the file
  // offset alone, so a file redirected to stdin is still read from where it stood.
  const bool stream = regular && (!options.raw.empty() ||
                                  (pread(fd, magic, sizeof magic, 0) == sizeof magic &&
                                   std::memcmp(magic, "YUV4MPEG2", sizeof magic) == 0));
  if (!stdinFile) close(fd);
  if (!stream) return;
  const PixelFormat format = FormatOf(vi);
  const int64_t frameBytes = PictureBytes(format, vi.width, vi.height);
  // The size includes any headers, so this is only a lower bound: passing it does not prove that a
  // frame is complete.
  if (st.st_size >= frameBytes) return;
  throw Error(InputName(options.input) + ": the file holds " + std::to_string(st.st_size) +
              " bytes, less than one " + std::to_string(vi.width) + "x" +
              std::to_string(vi.height) + " " + FormatName(format) + " frame (" +
              std::to_string(frameBytes) + " bytes)");
}

Error InputEndedEarly(const Options& options, const std::string& written) {
  // The end frame takes precedence when both are set.
  const std::string missed = options.end >= 0 ? "end frame " + std::to_string(options.end)
                                              : "start frame " + std::to_string(options.start);
  return Error("velmo: the input ended before the " + missed + " (" + written + " written)");
}

void ReadFirstFrame(const Options& options, const Input& input, SharedSource& source) {
  // A count of 0 goes straight to the errors below; with any other count the read decides. Only
  // EndOfInput is caught, so other failures keep their own message.
  if (input.Info().num_frames != 0) {
    try {
      source.Get(0);
      return;
    } catch (const EndOfInput&) {
    }
  }
  if (options.end >= 0 || options.start > 0) throw InputEndedEarly(options, "no frame");
  throw Error("velmo: " + InputName(options.input) + " holds no frame");
}

}  // namespace velmo
