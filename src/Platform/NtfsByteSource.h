// Where the reader's bytes come from: a file or block device (at a partition's offset), or
// memory in tests. The reader only reads whole ranges it has checked against Size().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills out from offset; false (with errno-like code in *error) when the range cannot be
  // read whole.
  virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out, int* error) = 0;
  virtual uint64_t Size() const = 0;
};

// An owned file descriptor, closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A window [offset, offset + size) of a file or block device.
class FileSource : public ByteSource {
 public:
  FileSource(UniqueFd fd, uint64_t offset, uint64_t size)
      : fd_(std::move(fd)), offset_(offset), size_(size) {}
  bool ReadAt(uint64_t offset, std::span<uint8_t> out, int* error) override;
  uint64_t Size() const override { return size_; }

 private:
  UniqueFd fd_;
  uint64_t offset_;
  uint64_t size_;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool ReadAt(uint64_t offset, std::span<uint8_t> out, int* error) override;
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// Opens a file or block device read-only; returns an empty fd and sets *error (errno) on
// failure. Directories are refused with EISDIR.
UniqueFd OpenReadOnly(const std::string& path, int* error);
// Size of an open regular file or block device in bytes; false when it has none.
bool SizeOfOpenFile(int fd, uint64_t* size, int* error);

}  // namespace quarvel
