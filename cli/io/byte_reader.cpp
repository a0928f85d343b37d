#include "cli/io/byte_reader.h"

#include "cli/io/file_mapping.h"
#include "runtime/error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmo {

std::unique_ptr<ByteReader> ByteReader::Open(const std::string& path) {
  if (path == "-") return std::unique_ptr<ByteReader>(new ByteReader(0, false, "stdin"));
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Error(path + ": cannot open: " + std::strerror(errno));
  return std::unique_ptr<ByteReader>(new ByteReader(fd, true, path));
}

ByteReader::ByteReader(int fd, bool owned, std::string name)
    : fd_(fd), owned_(owned), name_(std::move(name)), buffer_(kBufferSize) {
  struct stat st;
  // A 1 MB pipe lets the program writing it run ahead by a third of an HD
  // frame instead of 64 KB, so that fewer reads wait for it. The system may
  // refuse (a limit for unprivileged users); the pipe then stays as it is.
  constexpr int kPipeSize = 1 << 20;
  if (fstat(fd_, &st) != 0) return;
  if (S_ISFIFO(st.st_mode) && fcntl(fd_, F_GETPIPE_SZ) < kPipeSize) {
    fcntl(fd_, F_SETPIPE_SZ, kPipeSize);
  }
  mayWait_ = !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
  if (S_ISREG(st.st_mode)) {
    const off_t start = lseek(fd_, 0, SEEK_CUR);
    if (start >= 0 && start <= st.st_size) {
      fileSize_ = st.st_size;
      fileStart_ = start;
      // Frames can then point into the file's pages instead of copies of them.
      if (start < st.st_size) mapping_ = FileMapping::Map(fd_, st.st_size);
      mapped_ = mapping_ != nullptr;
    }
  }
}

ByteReader::~ByteReader() {
  if (owned_) close(fd_);
}

size_t ByteReader::ReadSome(void* dst, size_t n) {
  // How long a wait for a writer lasts before Cancel is looked at again.
  constexpr int kCancelPollMs = 50;
  for (;;) {
    if (mayWait_) {
      if (cancelled_) throw Error(name_ + ": reading was stopped");
      struct pollfd ready = {fd_, POLLIN, 0};
      const int status = poll(&ready, 1, kCancelPollMs);
      if (status == 0 || (status < 0 && errno == EINTR)) continue;
      // Any other outcome (data, the writer's end, an error) is for read().
    }
    const ssize_t got = read(fd_, dst, mayWait_ ? std::min(n, kPipeRead) : n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw Error(name_ + ": cannot read: " + std::strerror(errno));
  }
}

void ByteReader::Fill(size_t n) {
  if (end_ - begin_ >= n || ended_) return;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < n && !ended_) {
    // Reads a little beyond what is asked for, not the whole buffer: what a
    // frame's picture takes from here is copied twice, what it reads itself
    // once (see Read).
    const size_t want = std::min(buffer_.size() - end_, std::max(n - end_, kDirectRead));
    const size_t got = ReadSome(buffer_.data() + end_, want);
    if (got == 0) ended_ = true;
    end_ += got;
  }
}

size_t ByteReader::Mapped(size_t n) {
  if (!mapped_) return 0;
  const int64_t at = fileStart_ + consumed_;
  const int64_t available = mapping_->Size() - at;
  if (available >= static_cast<int64_t>(n) && available > 0) return static_cast<size_t>(available);
  LeaveMapping();
  return 0;
}

void ByteReader::LeaveMapping() {
  mapped_ = false;
  if (lseek(fd_, static_cast<off_t>(fileStart_ + consumed_), SEEK_SET) < 0) {
    throw Error(name_ + ": cannot read: " + std::strerror(errno));
  }
}

const uint8_t* ByteReader::MappedHere() const {
  return mapping_->Data() + fileStart_ + consumed_;
}

const uint8_t* ByteReader::PeekMapped(size_t n, std::shared_ptr<const void>* lender) {
  if (!mapped_ || mapping_->Size() - (fileStart_ + consumed_) < static_cast<int64_t>(n)) {
    return nullptr;
  }
  *lender = mapping_;
  return MappedHere();
}

void ByteReader::Skip(size_t n) { consumed_ += static_cast<int64_t>(n); }

void ByteReader::CheckUnchanged() const {
  if (mapping_ && mapping_->Faulted()) throw Error(name_ + ": the file changed size while it was read");
}

size_t ByteReader::Peek(size_t n, const uint8_t** data) {
  if (const size_t available = Mapped(std::min(n, kBufferSize))) {
    *data = MappedHere();
    return std::min(n, available);
  }
  Fill(std::min(n, kBufferSize));
  *data = buffer_.data() + begin_;
  return std::min(n, end_ - begin_);
}

size_t ByteReader::Read(void* dst, size_t n) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  if (Mapped(n) > 0) {
    std::memcpy(out, MappedHere(), n);
    consumed_ += static_cast<int64_t>(n);
    return n;
  }
  while (done < n) {
    if (begin_ == end_) {
      if (ended_) break;
      // Large requests bypass the buffer and go straight to the destination.
      if (n - done >= kDirectRead) {
        const size_t got = ReadSome(out + done, n - done);
        if (got == 0) ended_ = true;
        done += got;
        continue;
      }
      begin_ = end_ = 0;
      Fill(1);
      continue;
    }
    const size_t take = std::min(n - done, end_ - begin_);
    std::memcpy(out + done, buffer_.data() + begin_, take);
    begin_ += take;
    done += take;
  }
  consumed_ += static_cast<int64_t>(done);
  return done;
}

ByteReader::LineStatus ByteReader::ReadLine(size_t maxLength, std::string& line) {
  line.clear();
  if (const size_t available = Mapped(1)) {
    const char* at = reinterpret_cast<const char*>(MappedHere());
    const size_t scan = std::min(available, maxLength + 1);
    if (const void* nl = std::memchr(at, '\n', scan)) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(nl) - at);
      line.assign(at, length);
      consumed_ += static_cast<int64_t>(length + 1);
      return LineStatus::Ok;
    }
    if (scan == maxLength + 1) return LineStatus::TooLong;
    // The line goes on past the mapping, into what the file may have grown by.
    LeaveMapping();
  }
  Fill(1);
  if (begin_ == end_) return LineStatus::End;
  size_t scanned = 0;
  for (;;) {
    const size_t avail = std::min(end_ - begin_, maxLength + 1);
    const void* nl = std::memchr(buffer_.data() + begin_ + scanned, '\n', avail - scanned);
    if (nl != nullptr) {
      const size_t length = static_cast<const uint8_t*>(nl) - (buffer_.data() + begin_);
      line.assign(reinterpret_cast<const char*>(buffer_.data() + begin_), length);
      begin_ += length + 1;
      consumed_ += static_cast<int64_t>(length + 1);
      return LineStatus::Ok;
    }
    if (avail == maxLength + 1) return LineStatus::TooLong;
    if (ended_) return LineStatus::Unterminated;
    scanned = avail;
    Fill(end_ - begin_ + 1);
  }
}

int64_t ByteReader::RemainingFileBytes() const {
  if (fileSize_ < 0) return -1;
  return std::max<int64_t>(0, fileSize_ - fileStart_ - consumed_);
}

bool ByteReader::ReadAhead(int64_t offset, void* dst, size_t n) const {
  if (fileSize_ < 0) return false;
  const off_t at = static_cast<off_t>(fileStart_ + consumed_ + offset);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd_, static_cast<uint8_t*>(dst) + done, n - done, at + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace velmo
