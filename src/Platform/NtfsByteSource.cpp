/*
 * Implements the byte sources the reader draws from and the helpers that open and size a file or
 * block device. FileSource adds offset_ to every requested offset, so offset 0 is the start of its
 * window. Both sources refuse any range that is not wholly inside Size() before reading a byte.
 * OpenReadOnly and SizeOfOpenFile accept only regular files and block devices and report errno
 * codes.
 */
#include "Platform/NtfsByteSource.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarvel {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::ReadAt(uint64_t offset, std::span<uint8_t> out, int* error) {
  // Comparing size_ - offset only after offset <= size_ is known keeps offset + out.size() from
  // wrapping around.
  if (offset > size_ || size_ - offset < out.size()) {
    if (error) *error = EIO;
    return false;
  }
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_.Get(), out.data() + done, out.size() - done, off_t(offset_ + offset + done));
    // An interrupted pread is retried as is; a short positive read just continues from where it
    // stopped, since pread may return fewer bytes than asked.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = n < 0 ? errno : EIO;  // 0: the file ended early
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool MemorySource::ReadAt(uint64_t offset, std::span<uint8_t> out, int* error) {
  if (offset > bytes_.size() || bytes_.size() - offset < out.size()) {
    if (error) *error = EIO;
    return false;
  }
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

UniqueFd OpenReadOnly(const std::string& path, int* error) {
  // O_NONBLOCK keeps a FIFO from blocking the open; reads are plain blocking preads anyway.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    if (error) *error = errno;
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    if (error) *error = errno;
    return UniqueFd();
  }
  if (S_ISDIR(st.st_mode)) {
    if (error) *error = EISDIR;
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    if (error) *error = ENODEV;
    return UniqueFd();
  }
  return fd;
}

bool SizeOfOpenFile(int fd, uint64_t* size, int* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (error) *error = errno;
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    *size = uint64_t(st.st_size);
    return true;
  }
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    // A block device's length comes from the BLKGETSIZE64 ioctl, not from st_size.
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      if (error) *error = errno;
      return false;
    }
    *size = bytes;
    return true;
  }
  if (error) *error = ENODEV;
  return false;
}

}  // namespace quarvel
