#pragma once
// Buffered writing of an output file or stdout, one frame at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class ByteWriter {
 public:
  // Creates (or truncates) path, or takes stdout for "-" (named "stdout" in
  // messages). Throws Error "PATH: cannot create: REASON".
  static std::unique_ptr<ByteWriter> Create(const std::string& path);
  // Closes without reporting; call Close() to learn about failures.
  ~ByteWriter();
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  const std::string& Name() const { return name_; }

  // Names the frame that the following bytes belong to in error messages;
  // -1 for bytes outside any frame (a header).
  void SetFrame(int n) { frame_ = n; }
  // Buffers n bytes, writing the buffer out when it fills.
  void Append(const void* data, size_t n);
  // A run of bytes that Put writes from where it lies.
  struct Piece {
    const void* data;
    size_t size;
  };
  // Writes out everything buffered and then the pieces, in order, straight
  // from their memory (no copy into the buffer), in as few system calls as
  // the system allows. Fails as Flush.
  void Put(const std::vector<Piece>& pieces);
  // Writes out everything buffered. A failure throws Error "NAME: cannot
  // write frame N: REASON" ("NAME: cannot write: REASON" outside a frame);
  // a reader that went away (EPIPE) throws OutputClosed.
  void Flush();
  // Flushes and closes (stdout is flushed, not closed). Throws as Flush, or
  // Error "NAME: cannot close: REASON".
  void Close();

  // Bytes written out so far (not counting those still buffered).
  int64_t Written() const { return written_; }
  // Whether the output is a regular file that CutTo can shorten (not one
  // opened for appending).
  bool Cuttable() const { return start_ >= 0; }
  // Cuts a Cuttable file back to the first `bytes` bytes this writer wrote
  // (bytes <= Written()), dropping whatever is buffered. Returns 0, or the
  // errno of the failure.
  int CutTo(int64_t bytes);

 private:
  ByteWriter(int fd, bool owned, std::string name);
  [[noreturn]] void Fail(int error) const;
  // Writes out the buffer and the pieces from first on; see Put.
  void WriteOut(const Piece* first, size_t count);

  int fd_;
  bool owned_;
  std::string name_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  int frame_ = -1;
  int64_t written_ = 0;
  int64_t start_ = -1;  // the file offset the writer started at; -1 unless Cuttable
};

}  // namespace velmo
