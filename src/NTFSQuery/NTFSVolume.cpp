// TNTFSVolume: identity, geometry and record access.
#include "NTFSQuery/NTFSVolume.h"

#include <array>
#include <cstring>

#include "NTFSQuery/RecordLayout.h"
#include "Platform/ErrorCodes.h"
#include "VolumeUtils/VolumeUtils.h"

namespace quarvel {
namespace {

// Reads the 8-byte record number at the start of a platform output area; a buffer shorter than 8
// bytes yields 0 through ReadLeOr's fallback.
int64_t NumberAt(std::span<const uint8_t> output) {
  return int64_t(ReadLeOr<uint64_t>(output, 0));
}

// Closes a platform handle when it goes out of scope.
class ScopedVolume {
 public:
  // handle may be 0 when the open failed; the destructor then closes nothing.
  ScopedVolume(Platform& platform, VolumeHandle handle) : platform_(platform), handle_(handle) {}
  ~ScopedVolume() {
    if (handle_) platform_.CloseVolume(handle_);
  }
  ScopedVolume(const ScopedVolume&) = delete;
  ScopedVolume& operator=(const ScopedVolume&) = delete;
  VolumeHandle get() const { return handle_; }

 private:
  Platform& platform_;
  VolumeHandle handle_;
};

}  // namespace

TNTFSVolume::TNTFSVolume(const std::string& driveText, Platform& platform, Reporter* reporter)
    : platform_(platform), reporter_(reporter ? *reporter : StderrReporter()) {
  // Mask n keeps the low n bytes: n = 2 gives 0xFFFF and n = 0 gives 0. n = 8 is set directly
  // because shifting a 64-bit value by 64 is undefined.
  for (size_t n = 0; n < ByteMasks.size(); ++n) {
    ByteMasks[n] = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
  }
  // Only the first character counts: "d:\" and "D" both give "D:", and an empty string gives "C:".
  char letter = driveText.empty() ? 'C' : driveText[0];
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  Drive = std::string(1, letter) + ":";
  std::array<char, 256> name{};
  if (platform_.VolumeNameForMountPoint(Drive + "\\", name)) {
    // Forces a terminator in case the platform filled the whole array.
    name.back() = 0;
    DevicePath = DevicePathFromVolumeName(name.data(), name.size());
  }
  ReadVolumeInformation();
  // Only NTFS gets geometry; elsewhere TotalClusters stays 0, so ReadyForRecordFetching is false.
  if (FileSystemName == "NTFS") ReadNtfsVolumeData();
  // Must follow ReadNtfsVolumeData: before the geometry is known, RecordSize gives 1024, so the
  // buffer is 12 + 1024 = 1036 bytes.
  RecordBuffer.assign(kFileRecordOutputHeader + RecordSize(), 0);
}

void TNTFSVolume::ReadVolumeInformation() {
  std::array<char, 512> label{};
  std::array<char, 512> fileSystem{};
  if (!platform_.VolumeInformation(Drive + "\\", label, fileSystem)) return;
  fileSystem.back() = 0;
  FileSystemName = fileSystem.data();
}

void TNTFSVolume::ReadNtfsVolumeData() {
  if (DevicePath.empty()) return;
  // The handle is closed when volume leaves scope, on every return path below.
  ScopedVolume volume(platform_, platform_.OpenVolume(DevicePath));
  if (!volume.get()) {
    OpenError = platform_.LastError();
    return;
  }
  NtfsVolumeDataBuffer data;
  if (!platform_.NtfsVolumeData(volume.get(), data)) return;
  TotalClusters = data.TotalClusters;
  BytesPerFileRecord = data.BytesPerFileRecordSegment;
  MftValidDataLength = data.MftValidDataLength;
}

bool TNTFSVolume::ReadyForRecordFetching() const {
  return TotalClusters != 0 && !DevicePath.empty() && FileSystemName == "NTFS";
}

uint32_t TNTFSVolume::RecordSize() const {
  return BytesPerFileRecord ? BytesPerFileRecord : kClassicRecordSize;
}

// Opens and closes its own handle, so no OpenVolume is needed. Returns the record number the
// platform reported, or -1 when the volume is not ready, the open fails or the fetch fails; the
// last case also shows the error code through the reporter.
int64_t TNTFSVolume::FetchRecordOnce(std::span<uint8_t> destination, int64_t n) {
  if (!ReadyForRecordFetching()) return -1;
  ScopedVolume volume(platform_, platform_.OpenVolume(DevicePath));
  if (!volume.get()) {
    OpenError = platform_.LastError();
    return -1;
  }
  std::vector<uint8_t> output(size_t(BytesPerFileRecord) + 15, 0);
  if (!platform_.NtfsFileRecord(volume.get(), n, output)) {
    reporter_.ShowMessage(std::to_string(platform_.LastError()), "error");
    return -1;
  }
  // Copies the record bytes after the 12-byte header, no more than BytesPerFileRecord and no more
  // than destination holds.
  const size_t count = std::min<size_t>(destination.size(), BytesPerFileRecord);
  std::memcpy(destination.data(), output.data() + kFileRecordOutputHeader, count);
  return NumberAt(output);
}

int64_t TNTFSVolume::FetchRecordInto(std::span<uint8_t> destination, int64_t n) {
  // The platform may write BytesPerFileRecord + 15 bytes; never announce more than the
  // destination holds.
  const size_t wanted = size_t(RecordSize()) + 15;
  // Uses the handle of OpenVolume. The returned number comes from the start of destination and can
  // differ from n.
  if (!platform_.NtfsFileRecord(VolumeHandle, n,
                                destination.first(std::min(wanted, destination.size()))))
    return -1;
  return NumberAt(destination);
}

int64_t TNTFSVolume::FetchRecord(int64_t n) {
  // lastFetchOk_ tells a failed fetch apart from a record that really has number 0, since both
  // return 0.
  lastFetchOk_ = platform_.NtfsFileRecord(VolumeHandle, n, RecordBuffer);
  return lastFetchOk_ ? NumberAt(RecordBuffer) : 0;
}

bool TNTFSVolume::FetchExactRecord(int64_t n) {
  // Fails also when the platform delivered a record other than n, which FetchRecord would accept.
  return platform_.NtfsFileRecord(VolumeHandle, n, RecordBuffer) && NumberAt(RecordBuffer) == n;
}

bool TNTFSVolume::FetchExactInto(std::span<uint8_t> buffer, int64_t n) {
  return platform_.NtfsFileRecord(VolumeHandle, n, buffer) && NumberAt(buffer) == n;
}

Bytes TNTFSVolume::Record() const {
  return Bytes(RecordBuffer).subspan(kFileRecordOutputHeader);
}

std::vector<uint8_t>& TNTFSVolume::ScratchBuffer() {
  // Reallocated and zeroed only when RecordBuffer's size differs, so repeated calls reuse one
  // buffer and keep its old contents.
  if (scratch_.size() != RecordBuffer.size()) scratch_.assign(RecordBuffer.size(), 0);
  return scratch_;
}

int64_t TNTFSVolume::LastRecordIndex() const {
  // 262144 valid bytes with 1024-byte records hold 256 records, so the last index is 255; an
  // unknown length gives 0.
  if (MftValidDataLength == 0) return 0;
  return MftValidDataLength / int64_t(RecordSize()) - 1;
}

int64_t TNTFSVolume::FetchLastRecord() {
  if (!ReadyForRecordFetching()) return 0;
  // Holds only record bytes; FetchRecordOnce makes its own output area with the header.
  std::vector<uint8_t> scratch(BytesPerFileRecord, 0);
  return FetchRecordOnce(scratch, LastRecordIndex());
}

bool TNTFSVolume::OpenVolume() {
  // A failed open leaves VolumeHandle at 0, so a following CloseVolume does nothing.
  VolumeHandle = 0;
  if (DevicePath.empty()) return false;
  VolumeHandle = platform_.OpenVolume(DevicePath);
  if (!VolumeHandle) OpenError = platform_.LastError();
  return VolumeHandle != 0;
}

void TNTFSVolume::CloseVolume() {
  if (VolumeHandle) platform_.CloseVolume(VolumeHandle);
  // Reset so that a second call does nothing.
  VolumeHandle = 0;
}

// Turns the codes a user can act on into short advice that depends on the build's platform; any
// other code becomes the platform's text followed by the number in parentheses.
std::string DescribeOpenError(Platform& platform, uint32_t code) {
  switch (code) {
    case kErrorAccessDenied:
#ifdef _WIN32
      return "access denied: run as administrator";
#else
      return "access denied: run as root";
#endif
    case kErrorFileNotFound:
    case kErrorPathNotFound:
      return "the device does not exist";
    default:
      return platform.ErrorText(code) + " (error " + std::to_string(code) + ")";
  }
}

}  // namespace quarvel
