/*
 * Answers questions about a drive root through the Platform interface: whether a fixed drive is
 * really a substituted folder, the openable device path of its volume, and its label. Each
 * function asks the platform once or twice and turns the fixed-size buffers it fills into strings.
 */
#include "VolumeUtils/VolumeUtils.h"

#include <array>
#include <cstring>

namespace quarvel {
namespace {

// The text of a buffer up to its first NUL (or its end).
std::string TextOf(const char* buffer, size_t capacity) {
  return std::string(buffer, strnlen(buffer, capacity));
}

}  // namespace

uint32_t GetDriveKind(const std::string& root, Platform& platform) {
  uint32_t kind = platform.DriveType(root);
  if (kind != kDriveFixed || root.empty()) return kind;
  std::array<char, 1024> target{};
  const std::string device = std::string(1, root[0]) + ":";
  const uint32_t stored = platform.QueryDosDevice(device, target);
  if (stored > 4 && TextOf(target.data(), target.size()).starts_with("\\??\\")) {
    kind = kDriveSubstituted;
  }
  return kind;
}

std::string DevicePathFromVolumeName(const char* volumeName, size_t capacity) {
  std::string path = TextOf(volumeName, capacity);
  if (path.size() > 2) path[2] = '.';
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string GetVolumeDevicePath(const std::string& root, Platform& platform) {
  std::array<char, 256> name{};
  if (!platform.VolumeNameForMountPoint(root, name)) return {};
  name.back() = 0;
  return DevicePathFromVolumeName(name.data(), name.size());
}

std::string ReadVolumeLabel(const std::string& root, Platform& platform) {
  std::array<char, 512> label{};
  std::array<char, 512> fileSystem{};
  if (!platform.VolumeInformation(root, label, fileSystem)) return {};
  return TextOf(label.data(), label.size());
}

}  // namespace quarvel
