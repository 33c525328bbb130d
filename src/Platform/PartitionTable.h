// MBR and GPT partition tables of whole-disk images and devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NtfsByteSource.h"

namespace quarvel {

struct PartitionInfo {
  int number = 0;  // 1-based in table order; logical MBR partitions count from 5
  uint64_t offset = 0;
  uint64_t size = 0;
  bool ntfs = false;   // the partition starts with an NTFS boot sector
  std::string scheme;  // "MBR" or "GPT"
};

// The partitions of a disk, in table order. An empty list and no error means the source has
// no partition table; *error is set only when a table is there but damaged.
std::vector<PartitionInfo> ReadPartitionTable(ByteSource& disk, std::string* error);

}  // namespace quarvel
