#pragma once
// Reading of an input file or stdin: a regular file straight from a mapping
// of it (see FileMapping), anything else buffered, in large blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class FileMapping;

class ByteReader {
 public:
  // Opens path for reading, or takes stdin for "-" (named "stdin" in
  // messages). Throws Error "PATH: cannot open: REASON".
  static std::unique_ptr<ByteReader> Open(const std::string& path);
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The input's name for messages: the path, or "stdin".
  const std::string& Name() const { return name_; }

  // Makes up to n bytes (n at most kBufferSize) available at *data without
  // consuming them; returns how many there are (fewer only at end of input).
  size_t Peek(size_t n, const uint8_t** data);
  // Reads up to n bytes into dst; returns how many (fewer only at end of
  // input). Throws Error "NAME: cannot read: REASON" when reading fails.
  size_t Read(void* dst, size_t n);

  enum class LineStatus { Ok, End, TooLong, Unterminated };
  // Reads a line ending in '\n' into line (without the '\n'). End: no byte
  // was left; TooLong: no '\n' within maxLength + 1 bytes; Unterminated: the
  // input ended before a '\n'. Only an Ok line is consumed. maxLength must be
  // below kBufferSize.
  LineStatus ReadLine(size_t maxLength, std::string& line);

  // The next n bytes in the mapping of a regular file, not consumed (see
  // Skip), with *lender set to what keeps them mapped; nullptr when the input
  // is not mapped or the mapping holds fewer than n bytes from here.
  const uint8_t* PeekMapped(size_t n, std::shared_ptr<const void>* lender);
  // Consumes n bytes that PeekMapped made available.
  void Skip(size_t n);
  // Throws Error "NAME: the file changed size while it was read" when the
  // mapped file shrank under it and a part of it past the new end was read
  // (as zeros); safe to call from any thread.
  void CheckUnchanged() const;

  // Bytes left from the current position when the input is a regular file,
  // else -1.
  int64_t RemainingFileBytes() const;
  // Reads n bytes at offset bytes beyond the current position of a regular
  // file without moving it; false when they cannot all be read.
  bool ReadAhead(int64_t offset, void* dst, size_t n) const;

  // Makes a read that waits on a pipe or a terminal, now or later, give up
  // with Error "NAME: reading was stopped"; safe to call from any thread
  // while another reads. Reads of regular files never wait, and go on.
  void Cancel() { cancelled_ = true; }

  static constexpr size_t kBufferSize = size_t{1} << 20;
  // Reads of at least this many bytes, once the buffer is used up, go
  // straight to their destination; the buffer is filled this much at a time
  // at least.
  static constexpr size_t kDirectRead = size_t{64} << 10;
  // One read of a pipe takes at most this much. The kernel copies out of a
  // pipe holding the lock that the program writing it waits for; smaller
  // reads let the two copy by turns instead of one waiting out the other's
  // whole megabyte.
  static constexpr size_t kPipeRead = size_t{256} << 10;

 private:
  ByteReader(int fd, bool owned, std::string name);
  // Reads more into the buffer until it holds n bytes or the input ends.
  void Fill(size_t n);
  // One read() into dst (of a pipe, at most kPipeRead bytes), retried on
  // EINTR; 0 at end of input.
  size_t ReadSome(void* dst, size_t n);
  // Bytes the mapping holds from the current position, when it holds at
  // least n; otherwise the reader leaves the mapping for good (reading the
  // file from here, as a file that grew since it was opened needs) and 0.
  size_t Mapped(size_t n);
  // Reads the file from the current position from now on, not the mapping.
  void LeaveMapping();
  // The current position in the mapping.
  const uint8_t* MappedHere() const;

  int fd_;
  bool owned_;
  bool mayWait_ = true;  // not a regular file: a read may wait for a writer
  std::atomic<bool> cancelled_{false};
  std::string name_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;  // first unconsumed byte
  size_t end_ = 0;    // end of buffered bytes
  bool ended_ = false;
  int64_t fileSize_ = -1;  // size of a regular file, else -1
  int64_t fileStart_ = 0;  // file offset where reading began
  int64_t consumed_ = 0;   // bytes handed out so far
  std::shared_ptr<FileMapping> mapping_;  // of a regular file, from offset 0
  bool mapped_ = false;  // reads are served from mapping_
};

}  // namespace velmo
