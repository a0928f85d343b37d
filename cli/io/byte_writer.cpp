#include "cli/io/byte_writer.h"

#include "cli/io/output.h"
#include "runtime/error.h"

#include <fcntl.h>
#include <unistd.h>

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
    : fd_(fd), owned_(owned), name_(std::move(name)), buffer_(kBufferSize) {}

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

void ByteWriter::Flush() {
  size_t done = 0;
  while (done < used_) {
    const ssize_t put = write(fd_, buffer_.data() + done, used_ - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      used_ = 0;  // what is lost stays lost; a later Close must not retry it
      Fail(error);
    }
    done += static_cast<size_t>(put);
  }
  used_ = 0;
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
