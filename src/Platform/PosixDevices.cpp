/*
 * Gathers Linux device facts by reading text files. Sysfs supplies block devices and loop
 * backings, udev's run-time database supplies the file-system type, label and UUID, and a
 * mountinfo file supplies mount points. Each reader skips entries it cannot parse instead of
 * failing, and a missing file reaches callers as empty text from ReadFirstLine.
 */
#include "Platform/PosixDevices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarvel {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened yields an empty string, which callers treat as absent.
std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // Example: "\040" becomes a blank, so "/mnt/my\040disk" reads "/mnt/my disk".
        out += char(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// udev's *_ENC values escape unsafe bytes as \xHH.
std::string UnescapeHex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      // Example: "\x20" becomes a blank.
      out += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool ParseDeviceNumber(const std::string& text, uint32_t* major, uint32_t* minor) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  try {
    *major = uint32_t(std::stoul(text.substr(0, colon)));
    *minor = uint32_t(std::stoul(text.substr(colon + 1)));
  } catch (...) {
    // stoul throws on non-numeric or out-of-range text, and that is reported as false.
    return false;
  }
  return true;
}

}  // namespace

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  // When resolution fails, for example because the path does not exist, the input comes back
  // unchanged.
  return ec ? path : canonical.string();
}

std::vector<BlockDevice> ListBlockDevices() {
  std::vector<BlockDevice> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/class/block", ec)) {
    const fs::path dir = entry.path();
    BlockDevice d;
    d.name = dir.filename().string();
    d.path = "/dev/" + d.name;
    if (!ParseDeviceNumber(ReadFirstLine(dir / "dev"), &d.major, &d.minor)) continue;
    // A size of "0" (no media) or an unreadable size file drops the device.
    if (ReadFirstLine(dir / "size") == "0" || ReadFirstLine(dir / "size").empty()) continue;
    // Optical and floppy drives: probing them may spin up media and never holds NTFS here.
    if (d.name.starts_with("sr") || d.name.starts_with("fd")) continue;
    std::error_code ignored;
    const fs::path real = fs::canonical(dir, ignored);
    // A partition's removable flag is its disk's: the parent directory in sysfs.
    const fs::path disk = fs::exists(dir / "partition", ignored) ? real.parent_path() : real;
    d.removable = ReadFirstLine(disk / "removable") == "1";
    std::ifstream udev("/run/udev/data/b" + std::to_string(d.major) + ":" +
                       std::to_string(d.minor));
    std::string line;
    // udevKnown turns true as soon as any line is read, which means udev holds a record for this
    // device number.
    while (udev && std::getline(udev, line)) {
      d.udevKnown = true;
      if (line.starts_with("E:ID_FS_TYPE=")) d.fsType = line.substr(13);
      if (line.starts_with("E:ID_FS_LABEL_ENC=")) d.fsLabel = UnescapeHex(line.substr(18));
      if (line.starts_with("E:ID_FS_UUID=")) d.fsUuid = line.substr(13);
      // A USB bus marks the device removable even when the sysfs flag says otherwise.
      if (line == "E:ID_BUS=usb") d.removable = true;
    }
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(), [](const BlockDevice& a, const BlockDevice& b) {
    return std::tie(a.major, a.minor) < std::tie(b.major, b.minor);
  });
  return out;
}

std::vector<MountEntry> ReadMountInfo(const std::string& path) {
  std::vector<MountEntry> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno, root, mountPoint, field;
    // The first five mountinfo fields are the mount ID, parent ID, major:minor, root and mount
    // point.
    if (!(fields >> id >> parent >> devno >> root >> mountPoint)) continue;
    MountEntry e;
    if (!ParseDeviceNumber(devno, &e.major, &e.minor)) continue;
    e.mountPoint = Unescape(mountPoint);
    // Skips the mount options and optional fields up to the lone "-" separator, after which the
    // file-system type and mount source follow.
    while (fields >> field && field != "-") {
    }
    fields >> e.fsType >> e.source;
    e.source = Unescape(e.source);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<LoopDevice> ListLoopDevices() {
  std::vector<LoopDevice> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/block", ec)) {
    const fs::path dir = entry.path();
    const std::string name = dir.filename().string();
    if (!name.starts_with("loop")) continue;
    LoopDevice l;
    l.backingFile = ReadFirstLine(dir / "loop" / "backing_file");
    // Only loop devices attached to a file have a non-empty backing_file; the rest are skipped.
    if (l.backingFile.empty()) continue;
    l.path = "/dev/" + name;
    // When dev cannot be parsed, the device numbers stay 0 and the entry is still kept.
    ParseDeviceNumber(ReadFirstLine(dir / "dev"), &l.major, &l.minor);
    try {
      l.offset = std::stoull(ReadFirstLine(dir / "loop" / "offset"));
    } catch (...) {
      // A missing or non-numeric offset file counts as offset 0.
      l.offset = 0;
    }
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace quarvel
