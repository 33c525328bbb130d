// Measures the cost of one file-record fetch through PosixPlatform on an NTFS image or
// device: a full downward scan (the enumeration's order), an upward scan, and jumps.
// Usage: fetch_bench IMAGE [PASSES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/PosixPlatform.h"

using quarvel::PosixPlatform;

namespace {

// Spreads a pass's time over its fetches: 3 ms for 1,000 fetches gives 3000 ns per fetch.
double NsPerFetch(std::chrono::steady_clock::duration d, int64_t fetches) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / double(fetches);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [PASSES]\n", argv[0]);
    return 2;
  }
  // Three passes unless a second argument gives the count; every pass repeats all three scans.
  const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
  PosixPlatform platform(PosixPlatform::Options{false, {argv[1]}});
  for (const auto& p : platform.Problems()) std::fprintf(stderr, "%s\n", p.c_str());
  if (platform.Volumes().empty()) return 1;
  const std::string root = std::string(1, platform.Volumes()[0].letter) + ":\\";
  char guid[256];
  platform.VolumeNameForMountPoint(root, guid);
  std::string device = guid;
  // Rewrites the volume name into the device path passed to OpenVolume: the character at index 2
  // becomes '.', and the next line drops the last character.
  device[2] = '.';
  device.pop_back();
  const auto handle = platform.OpenVolume(device);
  quarvel::NtfsVolumeDataBuffer data;
  if (!handle || !platform.NtfsVolumeData(handle, data)) {
    std::fprintf(stderr, "cannot open: %s\n", platform.ErrorText(platform.LastError()).c_str());
    return 1;
  }
  // Records to fetch: the MFT's valid bytes over the record size, so 262,144 bytes of 1,024-byte
  // records gives 256.
  const int64_t records = data.MftValidDataLength / data.BytesPerFileRecordSegment;
  std::printf("records %lld, record size %u, cluster %u, MFT LCN %lld\n", (long long)records,
              data.BytesPerFileRecordSegment, data.BytesPerCluster, (long long)data.MftStartLcn);
  // One buffer serves every fetch and holds 12 bytes more than a record segment; the first byte of
  // each successful fetch goes into the checksum, so the fetches have a printed result.
  std::vector<uint8_t> out(12 + data.BytesPerFileRecordSegment);
  uint64_t checksum = 0;
  for (int pass = 0; pass < passes; ++pass) {
    auto start = std::chrono::steady_clock::now();
    for (int64_t n = records - 1; n >= 0; --n)
      if (platform.NtfsFileRecord(handle, n, out)) checksum += out[0];
    const auto down = std::chrono::steady_clock::now() - start;
    start = std::chrono::steady_clock::now();
    for (int64_t n = 0; n < records; ++n)
      if (platform.NtfsFileRecord(handle, n, out)) checksum += out[0];
    const auto up = std::chrono::steady_clock::now() - start;
    // Jumps: a stride through the whole MFT, as base-record lookups do.
    start = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (int64_t i = 0; i < records; ++i) {
      // The stride wraps around the MFT: with 10,000 records it visits 7919, 5838, 3757 and so on,
      // and since 7919 is prime, any record count that is not a multiple of it sees every record
      // once per pass.
      n = (n + 7919) % records;
      if (platform.NtfsFileRecord(handle, n, out)) checksum += out[0];
    }
    const auto jumps = std::chrono::steady_clock::now() - start;
    std::printf("pass %d: downward %.1f ns/fetch, upward %.1f ns/fetch, jumps %.1f ns/fetch\n",
                pass + 1, NsPerFetch(down, records), NsPerFetch(up, records),
                NsPerFetch(jumps, records));
  }
  platform.CloseVolume(handle);
  std::printf("(checksum %llu)\n", (unsigned long long)checksum);
  return 0;
}
