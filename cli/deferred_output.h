#pragma once
// The tool's output as a run sees it: everything that can be checked is
// checked before the first frame, and nothing on disk is created, truncated
// or written until there is a frame to write, so that a run stopped or
// failing early leaves an existing file as it was.

#include "cli/io/frame_name_pattern.h"
#include "cli/io/output_format.h"

#include <sys/types.h>

#include <avisynth.h>

#include <memory>
#include <optional>
#include <string>

namespace velmo {

// A file as the file system knows it: the same device and inode is the same
// file, whatever name or link reaches it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The regular file the input path ("-": stdin) reads, when it is one.
std::optional<FileIdentity> InputFileIdentity(const std::string& inputPath);

// Whether an existing output file may be replaced (-y, the default) or not (-n).
enum class Overwrite { Yes, No };

// Checks the output path before the run starts, touching nothing: throws
// Error when it names the input file (also through a link), exists while
// overwrite is No, is a folder, or cannot be created. "-" passes.
void CheckOutputPath(const std::string& path, const std::optional<FileIdentity>& input,
                     Overwrite overwrite);

class DeferredOutput {
 public:
  // An output of request for the frames first to last (inclusive) of a clip
  // of vi; last is -1 when the run does not know how many it writes. Throws
  // Error now when the format cannot carry the clip, or when a single PNG
  // file would be given more than one frame; the file is opened by the first
  // Write.
  DeferredOutput(const OutputSpec& request, const VideoInfo& vi, int first, int last,
                 std::optional<FileIdentity> input, Overwrite overwrite);

  // Writes frame n, opening the output first when this is the first frame.
  // For one PNG file per frame, each file is checked as CheckOutputPath
  // checks the path before it is written. Throws as Output::Write does.
  void Write(const PVideoFrame& frame, int n);

  // Closes the output if a frame was written; else leaves it untouched.
  // Throws as Output::Close does.
  void Close();

  // Close, for the end of a failed run: a failure of its own is not reported.
  void CloseQuietly();

 private:
  OutputSpec request_;
  VideoInfo vi_;
  std::optional<FileIdentity> input_;
  Overwrite overwrite_;
  bool perFrameFiles_ = false;
  FrameNamePattern pattern_;  // of the file names when perFrameFiles_
  std::unique_ptr<Output> output_;
};

}  // namespace velmo
