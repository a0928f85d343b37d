#include "cli/deferred_output.h"

#include "cli/io/frame_name_pattern.h"
#include "cli/io/output_factory.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmo {
namespace {

// The folder that a new file at path would be made in.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Throws Error "PATH: cannot create: REASON" unless a file can be made in
// the folder of path.
void CheckFolder(const std::string& path) {
  if (access(FolderOf(path).c_str(), W_OK | X_OK) != 0) {
    throw Error(path + ": cannot create: " + std::strerror(errno));
  }
}

// Checks one file that a frame will be written to (see CheckOutputPath).
void CheckOutputFile(const std::string& path, const std::optional<FileIdentity>& input,
                     Overwrite overwrite) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) throw Error(path + ": cannot create: " + std::strerror(errno));
    CheckFolder(path);
    return;
  }
  if (input && S_ISREG(st.st_mode) && st.st_dev == input->device && st.st_ino == input->inode) {
    throw Error("velmo: the output " + path +
                " is the input file; writing it would destroy the input, so choose another "
                "output");
  }
  if (S_ISDIR(st.st_mode)) throw Error(path + ": cannot create: " + std::strerror(EISDIR));
  // Writing to a FIFO or a device (/dev/null) replaces nothing.
  if (overwrite == Overwrite::No && S_ISREG(st.st_mode)) {
    throw Error("velmo: " + path + " already exists; give -y to overwrite it");
  }
}

}  // namespace

std::optional<FileIdentity> InputFileIdentity(const std::string& inputPath) {
  struct stat st;
  const int status = inputPath == "-" ? fstat(0, &st) : stat(inputPath.c_str(), &st);
  if (status != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

void CheckOutputPath(const std::string& path, const std::optional<FileIdentity>& input,
                     Overwrite overwrite) {
  if (path == "-") return;
  FrameNamePattern pattern;
  // A name with a frame number is checked file by file as frames are written.
  if (ParseFrameNamePattern(path, &pattern)) {
    CheckFolder(path);
  } else {
    CheckOutputFile(path, input, overwrite);
  }
}

DeferredOutput::DeferredOutput(const OutputSpec& request, const VideoInfo& vi, int first,
                               int last, std::optional<FileIdentity> input, Overwrite overwrite)
    : request_(request), vi_(vi), input_(input), overwrite_(overwrite) {
  const OutputFormat format = ChooseOutputFormat(request, FormatOf(vi));
  if (format != OutputFormat::Png) return;
  perFrameFiles_ = request.path != "-" && ParseFrameNamePattern(request.path, &pattern_);
  // Refused before the file is touched: it would be replaced by the first
  // frame and the run would then fail at the second.
  if (!perFrameFiles_ && last > first) {
    throw Error(OutputName(request.path) + ": a PNG file holds one frame, and the run writes " +
                std::to_string(last - first + 1) + " (frames " + std::to_string(first) + " to " +
                std::to_string(last) +
                "); put %d in the name for one file per frame, e.g. frame%04d.png, or choose "
                "one frame with -s and -e");
  }
}

void DeferredOutput::Write(const PVideoFrame& frame, int n) {
  if (perFrameFiles_) CheckOutputFile(FrameFileName(pattern_, n), input_, overwrite_);
  if (!output_) output_ = OpenOutput(request_, vi_);
  output_->Write(frame, n);
}

void DeferredOutput::Close() {
  if (output_) output_->Close();
}

void DeferredOutput::CloseQuietly() {
  try {
    Close();
  } catch (...) {
  }
}

}  // namespace velmo
