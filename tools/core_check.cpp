// quarvel-core-check [DRIVE...]: a smoke tool for the core on a real machine. Lists the drives
// the platform knows (or the ones named, e.g. "C:") with kind, label and volume device path,
// and for NTFS volumes the geometry and the highest record in use. Reading the geometry and
// fetching records needs read access to the volume device (an administrator on Windows).
// On Windows, quarvel-core-check --shell parent|properties|contig FILE runs a shell action.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "MiscUtils/ShellExecuteVerb.h"
#include "NTFSQuery/NTFSVolume.h"
#include "Platform/Platform.h"
#include "VolumeUtils/VolumeUtils.h"

namespace {

using namespace quarvel;

void ReportDrive(const std::string& root) {
  const uint32_t kind = GetDriveKind(root);
  const std::string label = ReadVolumeLabel(root);
  const std::string device = GetVolumeDevicePath(root);
  std::printf("%s  kind %u  label \"%s\"  device %s\n", root.c_str(), static_cast<unsigned>(kind),
              label.c_str(), device.empty() ? "(none)" : device.c_str());
  if (device.empty()) return;

  TNTFSVolume volume(root);
  std::printf("    file system \"%s\"\n", volume.FileSystemName.c_str());
  if (volume.FileSystemName != "NTFS") return;
  std::printf("    TotalClusters %lld  BytesPerFileRecord %u  MftValidDataLength %lld\n",
              static_cast<long long>(volume.TotalClusters),
              static_cast<unsigned>(volume.BytesPerFileRecord),
              static_cast<long long>(volume.MftValidDataLength));
  if (!volume.ReadyForRecordFetching()) {
    if (volume.OpenError != 0) {
      std::printf("    device not readable: %s\n",
                  DescribeOpenError(volume.platform(), volume.OpenError).c_str());
    } else {
      std::printf("    no NTFS volume data\n");
    }
    return;
  }
  const long long lastIndex = volume.LastRecordIndex();
  const long long lastRecord = volume.FetchLastRecord();
  std::printf("    LastRecordIndex %lld  FetchLastRecord %lld\n", lastIndex, lastRecord);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--shell") {
#ifdef _WIN32
    const std::string action = argv[2];
    if (action == "parent") {
      ShowInExplorer(argv[3], nullptr);
    } else if (action == "properties") {
      ShellExecuteVerb(argv[3], "properties", nullptr);
    } else if (action == "contig") {
      RunContig(argv[3], nullptr);
    } else {
      std::fprintf(stderr, "unknown shell action %s\n", argv[2]);
      return 2;
    }
    return 0;
#else
    std::fprintf(stderr, "shell actions need Windows\n");
    return 2;
#endif
  }

  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string drive = argv[i];
    if (drive.empty()) continue;
    roots.push_back(drive.substr(0, 1) + ":\\");
  }
  if (roots.empty()) {
    const uint32_t drives = CurrentPlatform().LogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if (drives & (uint32_t{1} << i)) roots.push_back(std::string(1, char('A' + i)) + ":\\");
    }
  }
  if (roots.empty()) std::printf("no drives\n");
  for (const std::string& root : roots) ReportDrive(root);
  return 0;
}
