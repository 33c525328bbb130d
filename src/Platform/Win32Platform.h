// The Windows platform: every operation is the kernel32 call it is named after, in its ANSI
// form. Only built on Windows; the header itself needs no Windows headers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// <windows.h> maps QueryDosDevice to QueryDosDeviceA/W, which would rename the platform's
// method in files that include it first. Such files include this header after it.
#ifdef QueryDosDevice
#undef QueryDosDevice
#endif

#include "Platform/Platform.h"

namespace quarvel {

class Win32Platform final : public Platform {
 public:
  uint32_t LogicalDrives() override;
  uint32_t DriveType(const std::string& root) override;
  uint32_t QueryDosDevice(const std::string& deviceName, std::span<char> buffer) override;
  bool VolumeNameForMountPoint(const std::string& root, std::span<char> buffer) override;
  bool VolumeInformation(const std::string& root, std::span<char> label,
                         std::span<char> fileSystemName) override;

  VolumeHandle OpenVolume(const std::string& devicePath) override;
  bool NtfsVolumeData(VolumeHandle handle, NtfsVolumeDataBuffer& out) override;
  bool NtfsFileRecord(VolumeHandle handle, int64_t n, std::span<uint8_t> out) override;
  void CloseVolume(VolumeHandle handle) override;
  uint32_t LastError() override;

  std::string ErrorText(uint32_t code) override;
  // A drive root is already a path the shell understands.
  std::string MountPoint(const std::string& root) override { return root; }
  // The volume GUID path (\\?\Volume{...}\) of the drive, or "".
  std::string DriveSource(const std::string& root) override;
};

// The system's message text for a Win32 error code (FormatMessageA, the system's language),
// without trailing blanks, control characters or full stops; "" when there is none.
std::string SystemErrorText(uint32_t code);

}  // namespace quarvel
