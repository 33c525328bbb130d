// The floor of a scan: reads the MFT's bytes once, in 1 MiB blocks, and nothing else.
// Usage: mft_floor IMAGE EXTENTS
// EXTENTS is a text file of "byte-offset byte-length" lines, the MFT's extents in the image in
// MFT order (bench/run makes it from The Sleuth Kit's `istat IMAGE 0`), so the extents come
// from an implementation other than ours. Prints the bytes read and a checksum, so the reads
// can't be skipped.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 20;

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IMAGE EXTENTS\n", argv[0]);
    return 2;
  }
  std::ifstream list(argv[2]);
  if (!list) {
    std::fprintf(stderr, "mft_floor: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<std::pair<uint64_t, uint64_t>> extents;
  uint64_t offset = 0, length = 0;
  while (list >> offset >> length) extents.emplace_back(offset, length);
  if (extents.empty()) {
    std::fprintf(stderr, "mft_floor: no extents in %s\n", argv[2]);
    return 1;
  }
  Fd image(open(argv[1], O_RDONLY | O_CLOEXEC));
  if (image.fd < 0) {
    std::fprintf(stderr, "mft_floor: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> block(kBlock);
  uint64_t total = 0, checksum = 0;
  for (auto [start, size] : extents) {
    for (uint64_t done = 0; done < size;) {
      const size_t want = size - done < kBlock ? size_t(size - done) : kBlock;
      const ssize_t got = pread(image.fd, block.data(), want, off_t(start + done));
      if (got <= 0) {
        std::fprintf(stderr, "mft_floor: read at %llu failed\n",
                     (unsigned long long)(start + done));
        return 1;
      }
      for (ssize_t i = 0; i < got; i += 1024) checksum += block[size_t(i)];  // one byte a record
      done += uint64_t(got);
      total += uint64_t(got);
    }
  }
  std::printf("%llu bytes in %zu extents, checksum %llu\n", (unsigned long long)total,
              extents.size(), (unsigned long long)checksum);
  return 0;
}
