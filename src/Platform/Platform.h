// The operating-system seam. The core asks the OS for drives, volume identity and NTFS
// file records only through this interface; each operation keeps the meaning of the Win32
// call it is named after, so the core reads the same on every platform.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// <windows.h> maps QueryDosDevice to its A/W form; the seam's method keeps its own name.
#ifdef QueryDosDevice
#undef QueryDosDevice
#endif

namespace quarvel {

// Opaque handle of an opened volume device; 0 means "none".
using VolumeHandle = std::uintptr_t;

// The members of Windows' NTFS_VOLUME_DATA_BUFFER (96 bytes), in their order.
struct NtfsVolumeDataBuffer {
  int64_t VolumeSerialNumber = 0;
  int64_t NumberSectors = 0;
  int64_t TotalClusters = 0;
  int64_t FreeClusters = 0;
  int64_t TotalReserved = 0;
  uint32_t BytesPerSector = 0;
  uint32_t BytesPerCluster = 0;
  uint32_t BytesPerFileRecordSegment = 0;
  uint32_t ClustersPerFileRecordSegment = 0;
  int64_t MftValidDataLength = 0;
  int64_t MftStartLcn = 0;
  int64_t Mft2StartLcn = 0;
  int64_t MftZoneStart = 0;
  int64_t MftZoneEnd = 0;
};
static_assert(sizeof(NtfsVolumeDataBuffer) == 96);

// Size of the header that precedes the record bytes in a file-record fetch's output:
// 8 bytes record number, 4 bytes record length (NTFS_FILE_RECORD_OUTPUT_BUFFER).
inline constexpr size_t kFileRecordOutputHeader = 12;

// Drive types as GetDriveType answers them.
enum DriveTypeCode : uint32_t {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6,
};

class Platform {
 public:
  virtual ~Platform() = default;

  // GetLogicalDrives: bit i set when drive letter 'A' + i exists.
  virtual uint32_t LogicalDrives() = 0;
  // GetDriveTypeA for a root such as "C:\".
  virtual uint32_t DriveType(const std::string& root) = 0;
  // QueryDosDeviceA: writes the NUL-separated target list of a device name such as "C:"
  // into buffer; returns the number of characters stored, 0 on failure.
  virtual uint32_t QueryDosDevice(const std::string& deviceName, std::span<char> buffer) = 0;
  // GetVolumeNameForVolumeMountPointA: writes "\\?\Volume{GUID}\" plus NUL into buffer.
  virtual bool VolumeNameForMountPoint(const std::string& root, std::span<char> buffer) = 0;
  // GetVolumeInformationA: label and file-system name, each NUL-terminated in its buffer.
  virtual bool VolumeInformation(const std::string& root, std::span<char> label,
                                 std::span<char> fileSystemName) = 0;

  // CreateFileA on a volume device path (read-only, sharing read and write); 0 on failure.
  virtual VolumeHandle OpenVolume(const std::string& devicePath) = 0;
  // FSCTL_GET_NTFS_VOLUME_DATA.
  virtual bool NtfsVolumeData(VolumeHandle handle, NtfsVolumeDataBuffer& out) = 0;
  // FSCTL_GET_NTFS_FILE_RECORD for record n. Output: 8-byte number of the record returned
  // (the highest record in use at or below n), 4-byte length, then the record with its
  // update-sequence fixups applied. Fails (false) when out is smaller than 12 + record size.
  virtual bool NtfsFileRecord(VolumeHandle handle, int64_t n, std::span<uint8_t> out) = 0;
  // CloseHandle.
  virtual void CloseVolume(VolumeHandle handle) = 0;
  // GetLastError: a Win32 error code (see ErrorCodes.h) for the last failed call.
  virtual uint32_t LastError() = 0;

  // The system's message text for an error code, without trailing blanks, line breaks or
  // full stops.
  virtual std::string ErrorText(uint32_t code) = 0;

  // Where a drive's volume is mounted in the host's file tree ("" when it is not, or when the
  // drive root already is such a path, as on Windows). Used to hand files to the shell.
  virtual std::string MountPoint(const std::string& root) { return root; }
  // What stands behind a drive, for listings: a device path, image file and partition.
  virtual std::string DriveSource(const std::string& root) = 0;
};

// The process's one platform: the native one unless a test or front end installs another.
Platform& CurrentPlatform();
// Installs p as the process's platform and returns the previous one.
std::unique_ptr<Platform> SetCurrentPlatform(std::unique_ptr<Platform> p);
// The native platform of this build (Win32Platform or PosixPlatform).
std::unique_ptr<Platform> MakeNativePlatform();

}  // namespace quarvel
