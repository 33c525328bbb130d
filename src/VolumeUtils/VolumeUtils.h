// Questions about a drive root such as "C:\": its kind, its volume device path, its label.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Platform.h"

namespace quarvel {

// A fixed drive whose letter is substituted for a folder.
inline constexpr uint32_t kDriveSubstituted = 7;

// The platform's drive type, or 7 for a fixed drive that is a substituted folder.
uint32_t GetDriveKind(const std::string& root, Platform& platform = CurrentPlatform());

// "\\.\Volume{GUID}" for the volume mounted at root, or "" when it has no volume GUID path.
std::string GetVolumeDevicePath(const std::string& root, Platform& platform = CurrentPlatform());

// The label of the volume mounted at root, or "".
std::string ReadVolumeLabel(const std::string& root, Platform& platform = CurrentPlatform());

// Turns the platform's "\\?\Volume{GUID}\" answer into an openable device name.
std::string DevicePathFromVolumeName(const char* volumeName, size_t capacity);

}  // namespace quarvel
