#include "cli/io/byte_writer.h"

#include "cli/io/output.h"
#include "runtime/error.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmo {

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

}  // namespace

std::unique_ptr<ByteWriter> ByteWriter::Create(const std::string& path) {
  if (path == "-") return std::unique_ptr<ByteWriter>(new ByteWriter(1, false, "stdout"));
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Error(path + ": cannot create: " + std::strerror(errno));
  return std::unique_ptr<ByteWriter>(new ByteWriter(fd, true, path));
}

ByteWriter::ByteWriter(int fd, bool owned, std::string name)
    : fd_(fd), owned_(owned), name_(std::move(name)), buffer_(kBufferSize) {
  // A 1 MB pipe takes a third of an HD frame per write instead of 64 KB, so
  // that the writer waits for the program reading it less often. The system
  // may refuse (a limit for unprivileged users); the pipe then stays as it is.
  constexpr int kPipeSize = 1 << 20;
  struct stat st;
  if (fstat(fd_, &st) != 0) return;
  if (S_ISFIFO(st.st_mode) && fcntl(fd_, F_GETPIPE_SZ) < kPipeSize) {
    fcntl(fd_, F_SETPIPE_SZ, kPipeSize);
  }
  // Appended writes land wherever the file ends then, so only a file written
  // from a known offset can be cut back to what was written to it.
  const int flags = fcntl(fd_, F_GETFL);
  if (S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0) {
    start_ = lseek(fd_, 0, SEEK_CUR);
  }
}

ByteWriter::~ByteWriter() {
  if (owned_ && fd_ >= 0) close(fd_);
}

void ByteWriter::Fail(int error) const {
  if (error == EPIPE) throw OutputClosed();
  const std::string what =
      frame_ >= 0 ? "cannot write frame " + std::to_string(frame_) : std::string("cannot write");
  throw Error(name_ + ": " + what + ": " + std::strerror(error));
}

void ByteWriter::Append(const void* data, size_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (used_ == buffer_.size()) Flush();
    const size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, in, take);
    used_ += take;
    in += take;
    n -= take;
  }
}

void ByteWriter::Flush() { WriteOut(nullptr, 0); }

void ByteWriter::Put(const std::vector<Piece>& pieces) { WriteOut(pieces.data(), pieces.size()); }

void ByteWriter::WriteOut(const Piece* first, size_t count) {
  // The buffer, then the pieces, as one list of runs; writev takes at most
  // IOV_MAX of them at a time and may write fewer bytes than asked.
  std::vector<iovec> runs;
  runs.reserve(count + 1);
  if (used_ > 0) runs.push_back({buffer_.data(), used_});
  for (size_t i = 0; i < count; ++i) {
    if (first[i].size > 0) runs.push_back({const_cast<void*>(first[i].data), first[i].size});
  }
  used_ = 0;  // what is lost on a failure stays lost; a later Close must not retry it
  size_t next = 0;
  while (next < runs.size()) {
    const int batch = static_cast<int>(std::min<size_t>(runs.size() - next, IOV_MAX));
    const ssize_t put = writev(fd_, runs.data() + next, batch);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    written_ += put;
    // Skips the runs written whole and moves into the one written in part.
    size_t left = static_cast<size_t>(put);
    while (next < runs.size() && left >= runs[next].iov_len) left -= runs[next++].iov_len;
    if (left > 0) {
      runs[next].iov_base = static_cast<uint8_t*>(runs[next].iov_base) + left;
      runs[next].iov_len -= left;
    }
  }
}

int ByteWriter::CutTo(int64_t bytes) {
  used_ = 0;
  int status;
  do {
    status = ftruncate(fd_, static_cast<off_t>(start_ + bytes));
  } while (status != 0 && errno == EINTR);
  if (status != 0) return errno;
  written_ = bytes;
  return 0;
}

void ByteWriter::Close() {
  Flush();
  if (!owned_ || fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  // close() is not retried on EINTR: the descriptor is gone either way on Linux.
  if (close(fd) != 0 && errno != EINTR) {
    throw Error(name_ + ": cannot close: " + std::strerror(errno));
  }
}

}  // namespace velmo
