#pragma once
// A regular file mapped read-only into memory, whose pages frames can point
// into instead of holding a copy. A page that lies past the file's end once the
// file has shrunk would raise SIGBUS when touched; instead it reads as zeros
// and the mapping remembers that the file changed under it (see Faulted).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmo {

class FileMapping {
 public:
  // Maps the first size bytes of the open file fd (size above 0), or returns
  // nullptr when the file cannot be mapped (the caller then reads it).
  static std::shared_ptr<FileMapping> Map(int fd, int64_t size);
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  const uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }
  // Whether a page of the mapping was touched past the file's end: the file
  // shrank while mapped, and bytes read from the mapping since may be zeros
  // instead of the file's. Safe to call from any thread.
  bool Faulted() const;

 private:
  FileMapping(const uint8_t* data, int64_t size, int slot)
      : data_(data), size_(size), slot_(slot) {}

  const uint8_t* data_;
  int64_t size_;
  int slot_;  // in the table the SIGBUS handler looks at
};

}  // namespace velmo
