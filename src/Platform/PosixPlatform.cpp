/*
 * Presents the NTFS volumes found on Linux as drive letters that answer the Win32-style volume
 * queries of Platform. The constructor gathers candidates from the system's block devices (when
 * Options asks) and from each named source, and drops duplicates in AddCandidate. It keeps at most
 * 24, giving each in order a letter from C, a GUID built from its serial, and a mount point; every
 * unusable device or source becomes a line in problems_. Queries map a root such as "C:\" to a
 * volume through Find, and OpenVolume opens a fresh NtfsReader, returning its 1-based slot in
 * handles_.
 */
#include "Platform/PosixPlatform.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "Platform/ErrorCodes.h"
#include "Platform/NtfsByteSource.h"
#include "Platform/NtfsReader.h"
#include "Platform/PosixDevices.h"

namespace quarvel {

// A volume found while building the drive list, before it gets its letter.
struct PosixPlatform::Candidate {
  // The volume as it will be listed; its letter stays 0 until the constructor assigns one.
  Volume volume;
  // NTFS volume serial; it feeds the GUID and tells copies of one image apart from other volumes.
  uint64_t serial = 0;
  dev_t device = 0;      // st_rdev of a block device
  dev_t fileDevice = 0;  // st_dev and st_ino identify an image file
  ino_t fileInode = 0;
};

namespace {

// Turns an open errno into a one-line problem naming the path; errno values not listed fall back
// to strerror's text.
std::string OpenProblem(const std::string& path, int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return path + ": no such file or device";
    case EACCES:
    case EPERM:
      return path + ": permission denied: run as root";
    case EISDIR:
      return path + ": is a directory, not an image file or device";
    case ENODEV:
    case ENXIO:
      return path + ": not an image file or block device";
    default:
      return path + ": " + std::strerror(err);
  }
}

// Maps an open errno to the platform's error code so OpenVolume can report it through LastError;
// anything not listed counts as a read fault.
uint32_t ErrorCodeOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kErrorNotReady;
    case EISDIR:
    case EINVAL:
      return kErrorInvalidParameter;
    default:
      return kErrorReadFault;
  }
}

// Opens path read-only and builds a reader over the bytes [offset, offset + size); on open failure
// both *error and *why are filled here, otherwise NtfsReader::Open fills them.
std::unique_ptr<NtfsReader> OpenReader(const std::string& path, uint64_t offset, uint64_t size,
                                       uint32_t* error, std::string* why) {
  int err = 0;
  UniqueFd fd = OpenReadOnly(path, &err);
  if (!fd) {
    *error = ErrorCodeOf(err);
    *why = OpenProblem(path, err);
    return nullptr;
  }
  return NtfsReader::Open(std::make_unique<FileSource>(std::move(fd), offset, size), error, why);
}

// The drive letter a root such as "C:\", "c:" or "C:" names; 0 when it names none.
char LetterOf(const std::string& root) {
  // Examples: "c:" and "C:\" give 'C'; "C:/" and "C:\x" give 0.
  if (root.size() < 2 || root[1] != ':') return 0;
  if (root.size() > 3 || (root.size() == 3 && root[2] != '\\')) return 0;
  const char c = root[0];
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

bool CopyText(const std::string& text, std::span<char> buffer) {
  // Needs room for the text and its terminating NUL, so "NTFS" needs 5 bytes; on failure the
  // buffer is left untouched.
  if (buffer.size() < text.size() + 1) return false;
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  return true;
}

std::string SourceName(const std::string& path, int partition) {
  // Partition 0 is the whole file, so the path alone; otherwise e.g. "disk.img partition 2".
  return partition ? path + " partition " + std::to_string(partition) : path;
}

}  // namespace

PosixPlatform::PosixPlatform() : PosixPlatform(Options{}) {}

PosixPlatform::PosixPlatform(Options options) {
  std::vector<Candidate> found;
  if (options.systemDevices) AddSystemDevices(found);
  for (const auto& source : options.sources) AddSource(source, found);
  // Candidates past the 24th get no letter: each is reported and dropped, in discovery order
  // (system devices first, then sources as given).
  if (found.size() > kMaxVolumes) {
    for (size_t i = kMaxVolumes; i < found.size(); ++i)
      problems_.push_back(SourceName(found[i].volume.path, found[i].volume.partition) +
                          ": no drive letter left (at most 24 volumes)");
    found.resize(kMaxVolumes);
  }
  std::map<uint64_t, int> seen;  // serial -> volumes with it so far
  for (size_t i = 0; i < found.size(); ++i) {
    Candidate& c = found[i];
    // Index 0 gets C and index 23 gets Z, the last letter kMaxVolumes allows.
    c.volume.letter = char('C' + i);
    // Serial number in the first three groups; the last group tells apart volumes that
    // share a serial number (copies of one image).
    const int duplicate = seen[c.serial]++;
    // Post-increment yields the count before this volume: the first volume with a serial gets 0, a
    // second copy 1. Example: serial 0x0123456789ABCDEF, first copy, gives
    // {01234567-89AB-CDEF-4E54-000000000000}.
    char guid[64];
    std::snprintf(guid, sizeof guid, "{%08X-%04X-%04X-4E54-%012X}", unsigned(c.serial >> 32),
                  unsigned(c.serial >> 16) & 0xFFFF, unsigned(c.serial) & 0xFFFF, duplicate);
    // guids_, deviceNumbers_ and volumes_ grow together, so one index addresses all three.
    guids_.push_back(guid);
    deviceNumbers_.push_back(c.device);
    volumes_.push_back(std::move(c.volume));
  }
  // A separate pass, because MountPoint finds the volume by letter and reads deviceNumbers_, both
  // complete only now.
  for (auto& v : volumes_) v.mountPoint = MountPoint(std::string(1, v.letter) + ":\\");
}

PosixPlatform::~PosixPlatform() = default;

void PosixPlatform::AddCandidate(Candidate c, std::vector<Candidate>& out) {
  // Block devices match by device number; image files match by filesystem, inode and offset, so
  // two partitions of one image stay apart while the same image named twice, even by another path,
  // keeps only its first entry.
  for (const auto& other : out) {
    const bool sameDevice = c.device && c.device == other.device;
    const bool sameFile = !c.device && !other.device && c.fileDevice == other.fileDevice &&
                          c.fileInode == other.fileInode && c.volume.offset == other.volume.offset;
    if (sameDevice || sameFile) return;  // named twice, or a system device named again
  }
  out.push_back(std::move(c));
}

void PosixPlatform::AddSystemDevices(std::vector<Candidate>& out) {
  // Devices udev knows to hold another file system are skipped unopened; those udev knows nothing
  // about, or with no file system type, are probed by reading them.
  for (const BlockDevice& d : ListBlockDevices()) {
    if (d.udevKnown && !d.fsType.empty() && d.fsType != "ntfs") continue;
    int err = 0;
    UniqueFd fd = OpenReadOnly(d.path, &err);
    uint64_t size = 0;
    // A size failure is treated like an open failure, with err describing it.
    if (fd && !SizeOfOpenFile(fd.Get(), &size, &err)) fd = UniqueFd();
    if (!fd && d.fsType != "ntfs") continue;  // cannot tell whether it is NTFS
    Candidate c;
    c.volume.path = d.path;
    c.volume.size = size;
    c.volume.removable = d.removable;
    // The device number lets AddCandidate recognise this device when a source names it again.
    c.device = makedev(d.major, d.minor);
    if (!fd) {
      // udev says NTFS but we may not read it: list it, with what udev knows.
      problems_.push_back(OpenProblem(d.path, err));
      c.volume.label = d.fsLabel;
      // strtoull reads the UUID as hexadecimal and stops at the first non-hex character; it gives
      // 0 when none leads.
      c.serial = std::strtoull(d.fsUuid.c_str(), nullptr, 16);
      AddCandidate(std::move(c), out);
      continue;
    }
    uint32_t code = 0;
    std::string why;
    auto reader =
        NtfsReader::Open(std::make_unique<FileSource>(std::move(fd), 0, size), &code, &why);
    if (!reader) {
      // A device that simply holds no NTFS is dropped silently unless udev claimed NTFS; any other
      // failure is reported.
      if (code != kErrorUnrecognizedVolume || d.fsType == "ntfs")
        problems_.push_back(d.path + ": damaged NTFS volume (" + why + ")");
      continue;
    }
    c.volume.label = reader->VolumeLabel();
    c.serial = reader->Geometry().serialNumber;
    AddCandidate(std::move(c), out);
  }
}

void PosixPlatform::AddSource(const std::string& path, std::vector<Candidate>& out) {
  int err = 0;
  UniqueFd fd = OpenReadOnly(path, &err);
  uint64_t size = 0;
  if (fd && !SizeOfOpenFile(fd.Get(), &size, &err)) fd = UniqueFd();
  if (!fd) {
    problems_.push_back(OpenProblem(path, err));
    return;
  }
  struct stat st {};
  ::fstat(fd.Get(), &st);
  Candidate base;
  base.volume.path = path;
  // A block device is identified by its device number, a regular file by its filesystem and inode,
  // as AddCandidate compares them.
  if (S_ISBLK(st.st_mode)) {
    base.device = st.st_rdev;
  } else {
    base.fileDevice = st.st_dev;
    base.fileInode = st.st_ino;
  }

  // Each volume reopens path through OpenReader, since fd itself moves into disk below; the
  // problem text tells a range holding no NTFS from a damaged one.
  auto addVolume = [&](int partition, uint64_t offset, uint64_t length) {
    uint32_t code = 0;
    std::string why;
    auto reader = OpenReader(path, offset, length, &code, &why);
    const std::string name = SourceName(path, partition);
    if (!reader) {
      problems_.push_back(code == kErrorUnrecognizedVolume
                              ? name + ": not an NTFS volume (" + why + ")"
                              : name + ": damaged NTFS volume (" + why + ")");
      return;
    }
    Candidate c = base;
    c.volume.partition = partition;
    c.volume.offset = offset;
    c.volume.size = length;
    c.volume.label = reader->VolumeLabel();
    c.serial = reader->Geometry().serialNumber;
    // A partition is only a range inside the device, so it must not match the whole device by
    // number in AddCandidate.
    if (partition && base.device) c.device = 0;  // a partition of a device: not the device
    AddCandidate(std::move(c), out);
  };

  FileSource disk(std::move(fd), 0, size);
  std::vector<uint8_t> boot(kBootSectorSize);
  // An NTFS boot sector at offset 0 makes the whole file one volume, partition 0, and no table is
  // read.
  if (size >= kBootSectorSize && disk.ReadAt(0, boot, &err) && HasNtfsOemId(boot)) {
    addVolume(0, 0, size);
    return;
  }
  std::string tableError;
  // A non-empty tableError means the table could not be read; an empty list with no error means
  // there is no table.
  const auto partitions = ReadPartitionTable(disk, &tableError);
  if (!tableError.empty()) {
    problems_.push_back(path + ": " + tableError);
    return;
  }
  if (partitions.empty()) {
    problems_.push_back(path + ": not an NTFS volume and no partition table");
    return;
  }
  // Non-NTFS partitions are skipped; it is a problem only when none is NTFS.
  bool any = false;
  for (const auto& p : partitions) {
    if (!p.ntfs) continue;
    any = true;
    addVolume(p.number, p.offset, p.size);
  }
  if (!any) problems_.push_back(path + ": no NTFS partition in its partition table");
}

std::vector<PartitionInfo> PosixPlatform::ListPartitions(const std::string& path,
                                                         std::string* error) {
  int err = 0;
  UniqueFd fd = OpenReadOnly(path, &err);
  uint64_t size = 0;
  if (fd && !SizeOfOpenFile(fd.Get(), &size, &err)) fd = UniqueFd();
  if (!fd) {
    if (error) *error = OpenProblem(path, err);
    return {};
  }
  FileSource disk(std::move(fd), 0, size);
  std::string tableError;
  auto partitions = ReadPartitionTable(disk, &tableError);
  // Cleared on success, so a caller may pass the same string for several calls.
  if (error) *error = tableError.empty() ? std::string() : path + ": " + tableError;
  return partitions;
}

const PosixPlatform::Volume* PosixPlatform::Find(const std::string& root) const {
  // LetterOf gives 0 for a malformed root, and every volume has a letter from C to Z, so the loop
  // then finds nothing.
  const char letter = LetterOf(root);
  for (const auto& v : volumes_)
    if (v.letter == letter) return &v;
  return nullptr;
}

std::string PosixPlatform::VolumeGuid(char letter) const {
  for (size_t i = 0; i < volumes_.size(); ++i)
    if (volumes_[i].letter == letter) return guids_[i];
  return {};
}

uint32_t PosixPlatform::LogicalDrives() {
  uint32_t mask = 0;
  // Bit 0 is A: volumes C and D give binary 1100, i.e. 0xC.
  for (const auto& v : volumes_) mask |= 1u << (v.letter - 'A');
  return mask;
}

uint32_t PosixPlatform::DriveType(const std::string& root) {
  const Volume* v = Find(root);
  if (!v) return kDriveNoRootDir;
  // Only system devices carry a removable flag; named sources always report fixed.
  return v->removable ? kDriveRemovable : kDriveFixed;
}

uint32_t PosixPlatform::QueryDosDevice(const std::string& deviceName, std::span<char> buffer) {
  // Only the bare "C:" form is accepted, without a trailing backslash.
  const Volume* v = deviceName.size() == 2 ? Find(deviceName) : nullptr;
  // The comma operator records the error through Fail and returns 0 characters.
  if (!v) return Fail(kErrorFileNotFound), 0;
  // Numbered by position from 1: the volume at index 0 (C) is \Device\HarddiskVolume1.
  const std::string target = "\\Device\\HarddiskVolume" + std::to_string(v - volumes_.data() + 1);
  // The result is a list ending in an empty string: the name, its NUL and a second NUL;
  // "\Device\HarddiskVolume1" takes 23 + 2 = 25 chars, the count returned.
  if (buffer.size() < target.size() + 2) return Fail(kErrorInsufficientBuffer), 0;
  std::memcpy(buffer.data(), target.c_str(), target.size() + 1);
  buffer[target.size() + 1] = 0;  // the list ends with an empty string
  return uint32_t(target.size() + 2);
}

bool PosixPlatform::VolumeNameForMountPoint(const std::string& root, std::span<char> buffer) {
  const Volume* v = Find(root);
  // Only a root with a trailing backslash ("C:\") names a mount point; Find succeeding means root
  // has at least two characters, so back() has one to read.
  if (!v || root.back() != '\\') return Fail(kErrorInvalidParameter);
  // Gives \\?\Volume{...}\, a form OpenVolume accepts back.
  const std::string name = "\\\\?\\Volume" + guids_[size_t(v - volumes_.data())] + "\\";
  if (!CopyText(name, buffer)) return Fail(kErrorInsufficientBuffer);
  return true;
}

bool PosixPlatform::VolumeInformation(const std::string& root, std::span<char> label,
                                      std::span<char> fileSystemName) {
  const Volume* v = Find(root);
  if (!v) return Fail(kErrorPathNotFound);
  // The file system name is the fixed text NTFS; a too small label or name buffer fails the whole
  // call.
  if (!CopyText(v->label, label) || !CopyText("NTFS", fileSystemName))
    return Fail(kErrorInsufficientBuffer);
  return true;
}

VolumeHandle PosixPlatform::OpenVolume(const std::string& devicePath) {
  // "\\.\Volume{GUID}" (what the core derives), "\\?\Volume{GUID}\" or "\\.\C:".
  const Volume* v = nullptr;
  std::string rest = devicePath;
  // Both prefixes are four characters; dropping a trailing backslash lets "\\?\Volume{G}\" and
  // "\\.\Volume{G}" reduce alike.
  if (rest.starts_with("\\\\.\\") || rest.starts_with("\\\\?\\")) rest = rest.substr(4);
  if (rest.ends_with("\\")) rest.pop_back();
  if (rest.starts_with("Volume{")) {
    // Dropping "Volume" keeps the braces, matching the stored "{...}" form.
    const std::string guid = rest.substr(6);
    for (size_t i = 0; i < volumes_.size(); ++i)
      if (guids_[i] == guid) v = &volumes_[i];
  } else if (rest.size() == 2 && devicePath.starts_with("\\\\.\\")) {
    v = Find(rest);
  }
  if (!v) return Fail(kErrorFileNotFound), 0;
  uint32_t code = 0;
  std::string why;
  // Each open builds its own reader over the volume's byte range, so handles never share a reader.
  auto reader = OpenReader(v->path, v->offset, v->size, &code, &why);
  if (!reader) return Fail(code), 0;
  // The first freed slot is reused, and handles are index + 1 so that 0 can mean failure: with
  // slots [r1, empty, r3] the new reader gets handle 2.
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i]) {
      handles_[i] = std::move(reader);
      return VolumeHandle(i + 1);
    }
  }
  handles_.push_back(std::move(reader));
  return VolumeHandle(handles_.size());
}

NtfsReader* PosixPlatform::Reader(VolumeHandle handle) {
  // Rejects 0, handles past the table and closed slots alike.
  if (handle == 0 || handle > handles_.size() || !handles_[handle - 1]) return nullptr;
  return handles_[handle - 1].get();
}

bool PosixPlatform::NtfsVolumeData(VolumeHandle handle, NtfsVolumeDataBuffer& out) {
  NtfsReader* reader = Reader(handle);
  if (!reader) return Fail(kErrorInvalidHandle);
  out = reader->VolumeData();
  return true;
}

bool PosixPlatform::NtfsFileRecord(VolumeHandle handle, int64_t n, std::span<uint8_t> out) {
  NtfsReader* reader = Reader(handle);
  if (!reader) return Fail(kErrorInvalidHandle);
  uint32_t code = 0;
  // The reader's own error code becomes LastError.
  if (!reader->FetchRecord(n, out, &code)) return Fail(code);
  return true;
}

void PosixPlatform::CloseVolume(VolumeHandle handle) {
  if (!Reader(handle)) {
    // The method returns nothing, so the error is only recorded.
    lastError_ = kErrorInvalidHandle;
    return;
  }
  // The slot stays in the table, empty, for OpenVolume to reuse.
  handles_[handle - 1].reset();
}

std::string PosixPlatform::ErrorText(uint32_t code) {
  // Fixed English texts for the codes this platform uses; any other code shows its number.
  switch (code) {
    case kErrorSuccess:
      return "The operation completed successfully";
    case kErrorFileNotFound:
      return "The system cannot find the file specified";
    case kErrorPathNotFound:
      return "The system cannot find the path specified";
    case kErrorAccessDenied:
      return "Access is denied";
    case kErrorInvalidHandle:
      return "The handle is invalid";
    case kErrorNotEnoughMemory:
      return "Not enough memory resources are available to process this command";
    case kErrorInvalidDrive:
      return "The system cannot find the drive specified";
    case kErrorNotReady:
      return "The device is not ready";
    case kErrorCrc:
      return "Data error (cyclic redundancy check)";
    case kErrorReadFault:
      return "The system cannot read from the specified device";
    case kErrorHandleEof:
      return "Reached the end of the file";
    case kErrorInvalidParameter:
      return "The parameter is incorrect";
    case kErrorInsufficientBuffer:
      return "The data area passed to a system call is too small";
    case kErrorUnrecognizedVolume:
      return "The volume does not contain a recognized file system";
    case kErrorFileCorrupt:
      return "The file or directory is corrupted and unreadable";
    case kErrorDiskCorrupt:
      return "The disk structure is corrupted and unreadable";
    default:
      return "Unknown error " + std::to_string(code);
  }
}

std::string PosixPlatform::MountPoint(const std::string& root) {
  const Volume* v = Find(root);
  if (!v) return {};
  // deviceNumbers_ shares the index of volumes_; 0 marks an image file.
  const dev_t device = deviceNumbers_[size_t(v - volumes_.data())];
  const std::string path = CanonicalPath(v->path);
  // Loop devices that show this image (at this offset) as a block device.
  std::vector<LoopDevice> loops;
  // Only images need loop devices; a block device is matched by its number.
  if (!device) {
    for (auto& l : ListLoopDevices())
      if (CanonicalPath(l.backingFile) == path && l.offset == v->offset) loops.push_back(l);
  }
  for (const MountEntry& m : ReadMountInfo()) {
    const bool byNumber = device && makedev(m.major, m.minor) == device;
    // A mount whose source is the volume's own path counts for a device always, and for an image
    // only when the volume starts at offset 0, as a partition is not the whole file.
    const bool bySource =
        m.source.starts_with("/") && CanonicalPath(m.source) == path && (device || v->offset == 0);
    bool byLoop = false;
    for (const auto& l : loops)
      byLoop |= (l.major == m.major && l.minor == m.minor) || m.source == l.path;
    // The first matching mount entry wins; no match gives "".
    if (byNumber || bySource || byLoop) return m.mountPoint;
  }
  return {};
}

std::string PosixPlatform::DriveSource(const std::string& root) {
  const Volume* v = Find(root);
  // Names the drive as the problem lines do, e.g. "disk.img partition 2".
  return v ? SourceName(v->path, v->partition) : std::string();
}

}  // namespace quarvel

#ifndef _WIN32
// The native platform of every build without _WIN32; default Options also scan the system's block
// devices.
std::unique_ptr<quarvel::Platform> quarvel::MakeNativePlatform() {
  return std::make_unique<PosixPlatform>();
}
#endif
