// The NTFS boot sector: the volume's geometry, read and checked before anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "NTFSQuery/LittleEndian.h"

namespace quarvel {

// --- Boot sector fields (from the start of the volume) ---
inline constexpr size_t kBootOemId = 0x03;              // 8 bytes, "NTFS    "
inline constexpr size_t kBootBytesPerSector = 0x0B;     // 16-bit
inline constexpr size_t kBootSectorsPerCluster = 0x0D;  // 8-bit, > 0x80 means 2^(256 - v)
inline constexpr size_t kBootTotalSectors = 0x28;       // 64-bit, the backup boot sector excluded
inline constexpr size_t kBootMftLcn = 0x30;             // 64-bit
inline constexpr size_t kBootMftMirrLcn = 0x38;         // 64-bit
inline constexpr size_t kBootClustersPerRecord = 0x40;  // signed 8-bit, negative v -> 2^-v bytes
inline constexpr size_t kBootSerialNumber = 0x48;       // 64-bit
inline constexpr size_t kBootSectorSize = 512;          // what we read to decide

// Clusters larger than this are not NTFS (Windows formats up to 2 MiB).
inline constexpr uint32_t kMaxClusterSize = 2u << 20;
// Smallest and largest file record we accept.
inline constexpr uint32_t kMinRecordSize = 256;
inline constexpr uint32_t kMaxRecordSize = 65536;

struct NtfsGeometry {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerCluster = 0;
  uint32_t bytesPerRecord = 0;
  uint64_t totalSectors = 0;
  uint64_t totalClusters = 0;
  uint64_t mftLcn = 0;
  uint64_t mftMirrLcn = 0;
  uint64_t serialNumber = 0;
};

// Whether the bytes start with the NTFS OEM id: the quick test used to spot NTFS partitions.
bool HasNtfsOemId(Bytes bootSector);

// Reads and checks the geometry. On failure nothing is returned and why (when given) says
// what was wrong, e.g. "bytes per sector 300 is not a power of two from 256 to 4096".
std::optional<NtfsGeometry> ParseBootSector(Bytes bootSector, std::string* why = nullptr);

}  // namespace quarvel
