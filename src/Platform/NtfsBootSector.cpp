/*
 * Turns the first 512 bytes of a volume into an NtfsGeometry, checking the fields in order and
 * stopping at the first bad one, with Reject filling the optional explanation. Each size is
 * derived from the one before it: the cluster size from the sector size and a sectors-per-cluster
 * byte, the file record size from a signed clusters-per-record byte and the cluster size. The
 * cluster size also sets the bound that keeps byte offsets below 2^62.
 */
#include "Platform/NtfsBootSector.h"

#include <bit>
#include <cstring>

namespace quarvel {
namespace {

std::optional<NtfsGeometry> Reject(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

bool HasNtfsOemId(Bytes bootSector) {
  return Fits(bootSector, kBootOemId, 8) &&
         std::memcmp(bootSector.data() + kBootOemId, "NTFS    ", 8) == 0;
}

std::optional<NtfsGeometry> ParseBootSector(Bytes boot, std::string* why) {
  if (boot.size() < kBootSectorSize) return Reject(why, "boot sector is too short");
  if (!HasNtfsOemId(boot)) return Reject(why, "no NTFS boot sector");
  NtfsGeometry g;
  g.bytesPerSector = ReadLeOr<uint16_t>(boot, kBootBytesPerSector);
  if (g.bytesPerSector < 256 || g.bytesPerSector > 4096 || !std::has_single_bit(g.bytesPerSector))
    return Reject(why, "bytes per sector " + std::to_string(g.bytesPerSector) +
                           " is not a power of two from 256 to 4096");
  const uint8_t spc = ReadLeOr<uint8_t>(boot, kBootSectorsPerCluster);
  if (spc == 0) return Reject(why, "sectors per cluster is 0");
  if (spc > 0x80) {
    // Example: a byte of 0xF4 (244) gives shift 12, so 4096 sectors per cluster; the cap of 21
    // keeps 1u << shift inside 32 bits before the cluster size check.
    const unsigned shift = 256u - spc;
    if (shift > 21) return Reject(why, "cluster size is too large");
    g.sectorsPerCluster = 1u << shift;
  } else {
    if (!std::has_single_bit(unsigned(spc)))
      return Reject(why, "sectors per cluster " + std::to_string(spc) + " is not a power of two");
    g.sectorsPerCluster = spc;
  }
  const uint64_t cluster = uint64_t(g.sectorsPerCluster) * g.bytesPerSector;
  if (cluster > kMaxClusterSize) return Reject(why, "cluster size is larger than 2 MiB");
  g.bytesPerCluster = uint32_t(cluster);

  const int8_t cpr = int8_t(ReadLeOr<uint8_t>(boot, kBootClustersPerRecord));
  uint64_t record = 0;
  if (cpr < 0) {
    if (-cpr > 16) return Reject(why, "file record size is too large");
    // Example: a byte of 0xF6 (-10) means 2^10 = 1024-byte records whatever the cluster size; a
    // byte of 0 leaves record at 0, which the check below rejects.
    record = uint64_t(1) << -cpr;
  } else if (cpr > 0) {
    record = uint64_t(cpr) * cluster;
  }
  if (record < kMinRecordSize || record > kMaxRecordSize || !std::has_single_bit(record) ||
      record < g.bytesPerSector)
    return Reject(why, "file record size " + std::to_string(record) + " is not supported");
  g.bytesPerRecord = uint32_t(record);

  g.totalSectors = ReadLeOr<uint64_t>(boot, kBootTotalSectors);
  // Sectors past the last whole cluster are dropped by the division, so a volume smaller than one
  // cluster fails here.
  g.totalClusters = g.totalSectors / g.sectorsPerCluster;
  if (g.totalClusters == 0) return Reject(why, "the volume has no clusters");
  g.mftLcn = ReadLeOr<uint64_t>(boot, kBootMftLcn);
  g.mftMirrLcn = ReadLeOr<uint64_t>(boot, kBootMftMirrLcn);
  if (g.mftLcn >= g.totalClusters) return Reject(why, "the MFT lies outside the volume");
  // Keep every byte offset on the volume well inside 63 bits.
  if (g.totalClusters > (uint64_t(1) << 62) / cluster)
    return Reject(why, "the volume is too large");
  g.serialNumber = ReadLeOr<uint64_t>(boot, kBootSerialNumber);
  return g;
}

}  // namespace quarvel
