// The Linux platform: NTFS block devices of the system and images or devices named by the
// user, presented as drive letters C, D, E ... that answer the Win32 volume calls, with
// file records read by our own NTFS reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PartitionTable.h"
#include "Platform/Platform.h"

namespace quarvel {

class NtfsReader;

class PosixPlatform : public Platform {
 public:
  struct Options {
    bool systemDevices = true;         // look for NTFS block devices of the system
    std::vector<std::string> sources;  // image files or devices named by the user
  };
  struct Volume {
    char letter = 0;
    std::string path;   // image file or block device
    int partition = 0;  // 0 = the whole file
    uint64_t offset = 0;
    uint64_t size = 0;
    bool removable = false;
    std::string label;
    std::string mountPoint;
  };

  // Drive letters run from C; the 24 letters C to Z bound the number of volumes.
  static constexpr size_t kMaxVolumes = 24;

  PosixPlatform();
  explicit PosixPlatform(Options options);
  ~PosixPlatform() override;

  const std::vector<Volume>& Volumes() const { return volumes_; }
  // One line per source (or system device) that could not be used, naming its path.
  const std::vector<std::string>& Problems() const { return problems_; }
  // The partitions of a whole-disk image or device; empty when it has no partition table
  // (*error stays empty) or cannot be read (*error says why).
  static std::vector<PartitionInfo> ListPartitions(const std::string& path, std::string* error);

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
  uint32_t LastError() override { return lastError_; }
  std::string ErrorText(uint32_t code) override;
  std::string MountPoint(const std::string& root) override;
  std::string DriveSource(const std::string& root) override;

  // The volume GUID of a drive, e.g. "{0A1B2C3D-...}", built from its NTFS serial number.
  std::string VolumeGuid(char letter) const;

 private:
  struct Candidate;
  void AddSystemDevices(std::vector<Candidate>& out);
  void AddSource(const std::string& path, std::vector<Candidate>& out);
  void AddCandidate(Candidate c, std::vector<Candidate>& out);
  const Volume* Find(const std::string& root) const;
  NtfsReader* Reader(VolumeHandle handle);
  bool Fail(uint32_t code) {
    lastError_ = code;
    return false;
  }

  std::vector<Volume> volumes_;
  std::vector<std::string> guids_;       // per volume
  std::vector<uint64_t> deviceNumbers_;  // st_rdev of block devices, 0 for images
  std::vector<std::string> problems_;
  std::vector<std::unique_ptr<NtfsReader>> handles_;  // handle h is handles_[h - 1]
  uint32_t lastError_ = 0;
};

}  // namespace quarvel
