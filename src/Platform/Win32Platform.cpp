/*
 * Implements each Platform operation with the kernel32 or DeviceIoControl call it names, in ANSI
 * form, built only on Windows. A VolumeHandle is the HANDLE from CreateFileA cast to an integer,
 * with 0 meaning failure. Errors stay in the thread's last-error value, which LastError reads back
 * and ErrorText turns into system text.
 */
#ifdef _WIN32

#include <windows.h>
#include <winioctl.h>

#include "Platform/Win32Platform.h"

#include <algorithm>
#include <memory>

namespace quarvel {
namespace {

// Checks at compile time that the platform's buffer matches the system struct in size, and that
// the record input is one 8-byte file reference.
static_assert(sizeof(NTFS_VOLUME_DATA_BUFFER) == sizeof(NtfsVolumeDataBuffer));
static_assert(sizeof(NTFS_FILE_RECORD_INPUT_BUFFER) == 8);

// A buffer length as the API takes it; a larger buffer is announced as smaller, never larger.
DWORD Length(size_t size) {
  // A span larger than MAXDWORD bytes is passed as MAXDWORD, so the call can never write beyond
  // the span.
  return static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
}

HANDLE ToHandle(VolumeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::string SystemErrorText(uint32_t code) {
  char buffer[256];
  // FormatMessageA returns 0 when the code has no text, which leaves an empty string.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, sizeof buffer, nullptr);
  // Clamped so the trimming below never reads beyond buffer.
  length = std::min<DWORD>(length, sizeof buffer);
  // The system's texts end in a full stop and a line break; neither belongs in a message.
  while (length > 0) {
    const auto c = static_cast<unsigned char>(buffer[length - 1]);
    // Bytes at or below a space and full stops are trimmed from the end: "Access is denied.\r\n"
    // becomes "Access is denied".
    if (c > ' ' && c != '.') break;
    --length;
  }
  return std::string(buffer, length);
}

uint32_t Win32Platform::LogicalDrives() {
  return GetLogicalDrives();
}

uint32_t Win32Platform::DriveType(const std::string& root) {
  return GetDriveTypeA(root.c_str());
}

uint32_t Win32Platform::QueryDosDevice(const std::string& deviceName, std::span<char> buffer) {
  return QueryDosDeviceA(deviceName.c_str(), buffer.data(), Length(buffer.size()));
}

bool Win32Platform::VolumeNameForMountPoint(const std::string& root, std::span<char> buffer) {
  return GetVolumeNameForVolumeMountPointA(root.c_str(), buffer.data(), Length(buffer.size())) !=
         FALSE;
}

bool Win32Platform::VolumeInformation(const std::string& root, std::span<char> label,
                                      std::span<char> fileSystemName) {
  DWORD serialNumber = 0;
  DWORD maximumComponentLength = 0;
  DWORD fileSystemFlags = 0;
  return GetVolumeInformationA(root.c_str(), label.data(), Length(label.size()), &serialNumber,
                               &maximumComponentLength, &fileSystemFlags, fileSystemName.data(),
                               Length(fileSystemName.size())) != FALSE;
}

VolumeHandle Win32Platform::OpenVolume(const std::string& devicePath) {
  // Read-only access with read and write sharing, so a volume that others have open can still be
  // opened.
  HANDLE handle = CreateFileA(devicePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  // A null handle is refused too, since 0 is the failure value of VolumeHandle; the cause stays in
  // GetLastError.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return 0;
  return reinterpret_cast<VolumeHandle>(handle);
}

bool Win32Platform::NtfsVolumeData(VolumeHandle handle, NtfsVolumeDataBuffer& out) {
  // A 0 handle fails with ERROR_INVALID_HANDLE set, so LastError reports it like any failed call.
  if (handle == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  NTFS_VOLUME_DATA_BUFFER data{};
  DWORD returned = 0;
  if (!DeviceIoControl(ToHandle(handle), FSCTL_GET_NTFS_VOLUME_DATA, nullptr, 0, &data, sizeof data,
                       &returned, nullptr)) {
    return false;
  }
  // The system struct holds 64-bit values as LARGE_INTEGER; each is copied through QuadPart.
  out.VolumeSerialNumber = data.VolumeSerialNumber.QuadPart;
  out.NumberSectors = data.NumberSectors.QuadPart;
  out.TotalClusters = data.TotalClusters.QuadPart;
  out.FreeClusters = data.FreeClusters.QuadPart;
  out.TotalReserved = data.TotalReserved.QuadPart;
  out.BytesPerSector = data.BytesPerSector;
  out.BytesPerCluster = data.BytesPerCluster;
  out.BytesPerFileRecordSegment = data.BytesPerFileRecordSegment;
  out.ClustersPerFileRecordSegment = data.ClustersPerFileRecordSegment;
  out.MftValidDataLength = data.MftValidDataLength.QuadPart;
  out.MftStartLcn = data.MftStartLcn.QuadPart;
  out.Mft2StartLcn = data.Mft2StartLcn.QuadPart;
  out.MftZoneStart = data.MftZoneStart.QuadPart;
  out.MftZoneEnd = data.MftZoneEnd.QuadPart;
  return true;
}

bool Win32Platform::NtfsFileRecord(VolumeHandle handle, int64_t n, std::span<uint8_t> out) {
  if (handle == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  NTFS_FILE_RECORD_INPUT_BUFFER input{};
  // The record number fills the whole 64-bit file reference.
  input.FileReferenceNumber.QuadPart = n;
  DWORD returned = 0;
  return DeviceIoControl(ToHandle(handle), FSCTL_GET_NTFS_FILE_RECORD, &input, sizeof input,
                         out.data(), Length(out.size()), &returned, nullptr) != FALSE;
}

void Win32Platform::CloseVolume(VolumeHandle handle) {
  if (handle != 0) CloseHandle(ToHandle(handle));
}

uint32_t Win32Platform::LastError() {
  return GetLastError();
}

std::string Win32Platform::ErrorText(uint32_t code) {
  return SystemErrorText(code);
}

std::string Win32Platform::DriveSource(const std::string& root) {
  // One byte beyond MAX_PATH and an explicit NUL at the end keep the result terminated.
  char buffer[MAX_PATH + 1] = {};
  if (!GetVolumeNameForVolumeMountPointA(root.c_str(), buffer, sizeof buffer)) return {};
  buffer[MAX_PATH] = '\0';
  return buffer;
}

std::unique_ptr<Platform> MakeNativePlatform() {
  return std::make_unique<Win32Platform>();
}

}  // namespace quarvel

#endif  // _WIN32
