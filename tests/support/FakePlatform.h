// An in-memory platform for tests: drives with the answers a test wants, and NTFS volumes
// made of synthetic records with Windows' fetch semantics.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/ErrorCodes.h"
#include "Platform/Platform.h"

namespace quarvel::test {

// One drive's canned answers. The *Fails flags make the matching call fail, and records holds what
// a record fetch can return.
struct FakeDrive {
  uint32_t type = kDriveFixed;
  std::string dosTarget = "\\Device\\HarddiskVolume1";
  std::string guidPath = "\\\\?\\Volume{00000000-0000-0000-0000-000000000001}\\";
  std::string label;
  std::string fileSystem = "NTFS";
  bool informationFails = false;
  bool openFails = false;
  uint32_t openError = kErrorAccessDenied;
  bool volumeDataFails = false;
  // Zero-initialised, so MftValidDataLength starts at 0 until SetRecord grows it.
  NtfsVolumeDataBuffer data{};
  std::map<int64_t, std::vector<uint8_t>> records;  // records in use, already fixed up
  std::vector<int64_t> failingRecords;              // fetches of these fail
};

class FakePlatform : public Platform {
 public:
  // Keyed by upper-case drive letter; Find and LogicalDrives rely on that.
  std::map<char, FakeDrive> drives;
  // Counters a test can look at.
  int opens = 0;
  int closes = 0;
  int fetches = 0;
  std::vector<int64_t> asked;  // record numbers asked for, in order
  // Each open handle and the drive letter it belongs to; ByHandle and CloseVolume look handles up
  // here.
  std::map<VolumeHandle, char> openHandles;

  FakeDrive& AddNtfs(char letter, uint32_t recordSize = 1024) {
    FakeDrive& d = drives[letter];
    // Ends the GUID path in the drive letter, so each drive opens under its own device path. For
    // 'C', the last character before the brace is C.
    d.guidPath = std::string("\\\\?\\Volume{00000000-0000-0000-0000-00000000000") + letter + "}\\";
    d.data.TotalClusters = 1 << 20;
    d.data.BytesPerSector = 512;
    d.data.BytesPerCluster = 4096;
    d.data.BytesPerFileRecordSegment = recordSize;
    return d;
  }
  // Puts a record in use and grows the MFT's valid length to cover it.
  void SetRecord(char letter, int64_t n, std::vector<uint8_t> record) {
    FakeDrive& d = drives[letter];
    const int64_t size = d.data.BytesPerFileRecordSegment;
    // For 1024-byte records, putting record 26 makes the valid length at least 27 * 1024 = 27648
    // bytes; it never shrinks.
    d.data.MftValidDataLength = std::max<int64_t>(d.data.MftValidDataLength, (n + 1) * size);
    d.records[n] = std::move(record);
  }

  uint32_t LogicalDrives() override {
    uint32_t mask = 0;
    // One bit per letter from A upwards: drive C sets bit 2, giving mask 4.
    for (const auto& [letter, d] : drives) mask |= 1u << (letter - 'A');
    return mask;
  }
  uint32_t DriveType(const std::string& root) override {
    const FakeDrive* d = Find(root);
    return d ? d->type : kDriveNoRootDir;
  }
  uint32_t QueryDosDevice(const std::string& name, std::span<char> buffer) override {
    const FakeDrive* d = Find(name);
    // The answer is the target followed by two NULs, so the buffer needs the target's length plus
    // 2. The comma expression records the error and returns 0.
    if (!d || d->dosTarget.size() + 2 > buffer.size()) return Fail(kErrorFileNotFound), 0;
    std::memcpy(buffer.data(), d->dosTarget.c_str(), d->dosTarget.size() + 1);
    buffer[d->dosTarget.size() + 1] = 0;
    // For the default target of 23 characters this returns 25.
    return uint32_t(d->dosTarget.size() + 2);
  }
  bool VolumeNameForMountPoint(const std::string& root, std::span<char> buffer) override {
    const FakeDrive* d = Find(root);
    if (!d || d->guidPath.empty() || d->guidPath.size() + 1 > buffer.size())
      return Fail(kErrorInvalidParameter);
    std::memcpy(buffer.data(), d->guidPath.c_str(), d->guidPath.size() + 1);
    return true;
  }
  bool VolumeInformation(const std::string& root, std::span<char> label,
                         std::span<char> fileSystemName) override {
    const FakeDrive* d = Find(root);
    if (!d || d->informationFails) return Fail(kErrorNotReady);
    std::snprintf(label.data(), label.size(), "%s", d->label.c_str());
    std::snprintf(fileSystemName.data(), fileSystemName.size(), "%s", d->fileSystem.c_str());
    return true;
  }
  VolumeHandle OpenVolume(const std::string& devicePath) override {
    for (auto& [letter, d] : drives) {
      std::string device = d.guidPath;
      if (device.size() > 2) device[2] = '.';
      if (!device.empty() && device.back() == '\\') device.pop_back();
      if (device != devicePath) continue;
      if (d.openFails) return Fail(d.openError), 0;
      ++opens;
      // Handles start at 100 and never repeat, so 0 stays free to mean failure.
      const VolumeHandle h = nextHandle_++;
      openHandles[h] = letter;
      return h;
    }
    return Fail(kErrorFileNotFound), 0;
  }
  bool NtfsVolumeData(VolumeHandle h, NtfsVolumeDataBuffer& out) override {
    FakeDrive* d = ByHandle(h);
    if (!d) return Fail(kErrorInvalidHandle);
    // A drive whose file system is not NTFS fails the same way as a drive with volumeDataFails
    // set.
    if (d->volumeDataFails || d->fileSystem != "NTFS") return Fail(kErrorInvalidParameter);
    out = d->data;
    return true;
  }
  bool NtfsFileRecord(VolumeHandle h, int64_t n, std::span<uint8_t> out) override {
    // Counted before any check, so failed fetches show up in fetches and asked too.
    ++fetches;
    asked.push_back(n);
    FakeDrive* d = ByHandle(h);
    if (!d) return Fail(kErrorInvalidHandle);
    const uint32_t size = d->data.BytesPerFileRecordSegment;
    if (out.size() < 12 + size) return Fail(kErrorInsufficientBuffer);
    // Finds the highest record in use at or below n. With records 5, 11 and 16, asking for 13
    // yields record 11.
    auto it = d->records.upper_bound(n);
    // No record is in use at or below n.
    if (it == d->records.begin()) return Fail(kErrorInvalidParameter);
    --it;
    if (std::find(d->failingRecords.begin(), d->failingRecords.end(), it->first) !=
        d->failingRecords.end())
      return Fail(kErrorCrc);
    const int64_t number = it->first;
    // Output layout is the found record's number in the first 8 bytes, then the record size in the
    // next 4, then the record itself. The record is zero-padded if the stored bytes are shorter
    // and cut at size if they are longer.
    std::memcpy(out.data(), &number, 8);
    std::memcpy(out.data() + 8, &size, 4);
    std::fill(out.begin() + 12, out.begin() + 12 + size, 0);
    std::copy_n(it->second.begin(), std::min<size_t>(size, it->second.size()), out.begin() + 12);
    return true;
  }
  void CloseVolume(VolumeHandle h) override {
    // Only a handle still open counts, so closing one twice, or closing 0, adds nothing.
    if (openHandles.erase(h)) ++closes;
  }
  uint32_t LastError() override { return lastError_; }
  std::string ErrorText(uint32_t code) override { return "error " + std::to_string(code); }
  std::string DriveSource(const std::string& root) override { return "fake:" + root.substr(0, 1); }

 private:
  bool Fail(uint32_t code) {
    lastError_ = code;
    return false;
  }
  const FakeDrive* Find(const std::string& root) const {
    if (root.empty()) return nullptr;
    // Only the first character matters and it is upper-cased, so "c:\" finds drive C.
    auto it = drives.find(char(std::toupper(static_cast<unsigned char>(root[0]))));
    return it == drives.end() ? nullptr : &it->second;
  }
  FakeDrive* ByHandle(VolumeHandle h) {
    auto it = openHandles.find(h);
    return it == openHandles.end() ? nullptr : &drives[it->second];
  }

  uint32_t lastError_ = 0;
  VolumeHandle nextHandle_ = 100;
};

}  // namespace quarvel::test
