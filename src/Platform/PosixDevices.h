// What Linux knows about block devices and mounts: sysfs, udev's database and
// /proc/self/mountinfo. Used by PosixPlatform to find NTFS devices and their mount points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

struct BlockDevice {
  std::string name;  // e.g. "sdb2"
  std::string path;  // e.g. "/dev/sdb2"
  uint32_t major = 0;
  uint32_t minor = 0;
  bool removable = false;
  // From udev, when it has probed the device.
  bool udevKnown = false;
  std::string fsType;
  std::string fsLabel;
  std::string fsUuid;
};

// Block devices of the system with a non-zero size, in device-number order.
std::vector<BlockDevice> ListBlockDevices();

struct MountEntry {
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string mountPoint;
  std::string fsType;
  std::string source;
};

std::vector<MountEntry> ReadMountInfo(const std::string& path = "/proc/self/mountinfo");

// The loop devices backed by a file: (loop device path, backing file, offset).
struct LoopDevice {
  std::string path;
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string backingFile;
  uint64_t offset = 0;
};
std::vector<LoopDevice> ListLoopDevices();

// The canonical absolute form of a path, or the path itself when it cannot be resolved.
std::string CanonicalPath(const std::string& path);

}  // namespace quarvel
