/*
 * Lists a disk's partitions starting from its first sector. A protective 0xEE entry sends it to
 * the GPT header, tried with 512-byte and then 4096-byte sectors; otherwise the four MBR entries
 * are read and the first extended entry is followed through its chain of extended boot records.
 * Each partition found is clipped to, or dropped against, the disk size and probed for an NTFS
 * boot sector before it is appended, so results come out in table order.
 */
#include "Platform/PartitionTable.h"

#include <cstring>

#include "NTFSQuery/LittleEndian.h"
#include "Platform/NtfsBootSector.h"

namespace quarvel {
namespace {

// --- MBR ---
constexpr size_t kMbrEntries = 446;  // four 16-byte entries
constexpr size_t kMbrEntrySize = 16;
constexpr size_t kMbrType = 4;         // 8-bit partition type
constexpr size_t kMbrFirstLba = 8;     // 32-bit
constexpr size_t kMbrSectors = 12;     // 32-bit
constexpr size_t kMbrSignature = 510;  // 0x55 0xAA
constexpr uint8_t kTypeGptProtective = 0xEE;
constexpr uint32_t kMbrSectorSize = 512;
// Logical partitions chained in an extended partition; more than this is a loop.
constexpr int kMaxLogicalPartitions = 128;

// --- GPT ---
constexpr size_t kGptEntriesLba = 0x48;   // 64-bit
constexpr size_t kGptEntryCount = 0x50;   // 32-bit
constexpr size_t kGptEntrySize = 0x54;    // 32-bit
constexpr size_t kGptEntryFirstLba = 32;  // 64-bit
constexpr size_t kGptEntryLastLba = 40;   // 64-bit
constexpr uint32_t kMaxGptEntries = 1024;

bool IsExtended(uint8_t type) {
  return type == 0x05 || type == 0x0F || type == 0x85;
}

// Sets ntfs only when the partition is at least a boot sector long, that sector reads at its
// offset and it carries the NTFS OEM ID; a failed read just leaves ntfs false.
void Probe(ByteSource& disk, PartitionInfo& p) {
  std::vector<uint8_t> boot(kBootSectorSize);
  int err = 0;
  p.ntfs = p.size >= kBootSectorSize && disk.ReadAt(p.offset, boot, &err) && HasNtfsOemId(boot);
}

bool ReadGpt(ByteSource& disk, uint32_t sectorSize, std::vector<PartitionInfo>& out,
             std::string* error) {
  std::vector<uint8_t> header(sectorSize);
  int err = 0;
  // The GPT header sits at LBA 1, so its byte offset equals the sector size being tried.
  if (!disk.ReadAt(sectorSize, header, &err) || std::memcmp(header.data(), "EFI PART", 8) != 0)
    return false;
  const uint64_t entriesLba = ReadLeOr<uint64_t>(header, kGptEntriesLba);
  const uint32_t count = ReadLeOr<uint32_t>(header, kGptEntryCount);
  const uint32_t entrySize = ReadLeOr<uint32_t>(header, kGptEntrySize);
  if (count > kMaxGptEntries || entrySize < 128 || entrySize > 4096 ||
      entriesLba > disk.Size() / sectorSize) {
    // Returning true here stops ReadPartitionTable from trying the other sector size, because the
    // signature was found; the list stays empty and only *error explains why.
    if (error) *error = "damaged GPT partition table";
    return true;
  }
  std::vector<uint8_t> entries(size_t(count) * entrySize);
  if (!disk.ReadAt(entriesLba * sectorSize, entries, &err)) {
    if (error) *error = "cannot read the GPT partition entries";
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Bytes e = Bytes(entries).subspan(size_t(i) * entrySize, entrySize);
    bool used = false;
    // An entry whose first 16 bytes are all zero is an unused slot.
    for (size_t b = 0; b < 16; ++b) used |= e[b] != 0;
    if (!used) continue;
    const uint64_t first = ReadLeOr<uint64_t>(e, kGptEntryFirstLba);
    const uint64_t last = ReadLeOr<uint64_t>(e, kGptEntryLastLba);
    PartitionInfo p;
    // Numbers follow the slot index, so a skipped or out-of-range entry leaves a gap in the
    // numbering.
    p.number = int(i) + 1;
    p.scheme = "GPT";
    if (last < first || last >= disk.Size() / sectorSize) continue;  // outside the disk
    p.offset = first * sectorSize;
    p.size = (last - first + 1) * sectorSize;
    Probe(disk, p);
    out.push_back(p);
  }
  return true;
}

}  // namespace

std::vector<PartitionInfo> ReadPartitionTable(ByteSource& disk, std::string* error) {
  std::vector<PartitionInfo> out;
  std::vector<uint8_t> mbr(kMbrSectorSize);
  int err = 0;
  if (disk.Size() < kMbrSectorSize || !disk.ReadAt(0, mbr, &err)) return out;
  if (mbr[kMbrSignature] != 0x55 || mbr[kMbrSignature + 1] != 0xAA) return out;
  // A bare NTFS volume also ends its first sector with 55 AA, so the OEM ID is what tells it apart
  // from an MBR.
  if (HasNtfsOemId(mbr)) return out;  // a volume boot sector, not a partition table
  const uint64_t diskSectors = disk.Size() / kMbrSectorSize;

  bool protective = false;
  for (int i = 0; i < 4; ++i)
    protective |= mbr[kMbrEntries + i * kMbrEntrySize + kMbrType] == kTypeGptProtective;
  if (protective) {
    for (uint32_t sectorSize : {512u, 4096u})
      if (ReadGpt(disk, sectorSize, out, error)) return out;
    if (error) *error = "GPT partition table without a valid header";
    return out;
  }

  uint64_t extendedStart = 0;
  for (int i = 0; i < 4; ++i) {
    const Bytes e = Bytes(mbr).subspan(kMbrEntries + i * kMbrEntrySize, kMbrEntrySize);
    const uint8_t type = e[kMbrType];
    const uint64_t first = ReadLeOr<uint32_t>(e, kMbrFirstLba);
    const uint64_t sectors = ReadLeOr<uint32_t>(e, kMbrSectors);
    if (type == 0 || sectors == 0) continue;
    if (first >= diskSectors) continue;
    if (IsExtended(type)) {
      // Only the first extended entry is followed; any later extended entries are ignored.
      if (!extendedStart) extendedStart = first;
      continue;
    }
    PartitionInfo p;
    p.number = i + 1;
    p.scheme = "MBR";
    p.offset = first * kMbrSectorSize;
    // The size is clipped to the sectors left on the disk: an entry of 1000 sectors that starts
    // 200 sectors before the end yields 200 sectors.
    p.size = std::min(sectors, diskSectors - first) * kMbrSectorSize;
    Probe(disk, p);
    out.push_back(p);
  }
  // Logical partitions: a chain of extended boot records inside the extended partition.
  uint64_t ebr = extendedStart;
  // The count cap ends a chain whose links point back into themselves.
  for (int n = 0; ebr && n < kMaxLogicalPartitions; ++n) {
    std::vector<uint8_t> sector(kMbrSectorSize);
    if (ebr >= diskSectors || !disk.ReadAt(ebr * kMbrSectorSize, sector, &err) ||
        sector[kMbrSignature] != 0x55 || sector[kMbrSignature + 1] != 0xAA)
      break;
    const Bytes e0 = Bytes(sector).subspan(kMbrEntries, kMbrEntrySize);
    const Bytes e1 = Bytes(sector).subspan(kMbrEntries + kMbrEntrySize, kMbrEntrySize);
    // The first entry's start is relative to this EBR, while the second entry's link is relative
    // to the extended partition. For example, with extendedStart 2048 and link 100000, the next
    // EBR is at sector 102048, and an entry offset of 63 there puts the partition at 102111.
    const uint64_t first = ebr + ReadLeOr<uint32_t>(e0, kMbrFirstLba);
    const uint64_t sectors = ReadLeOr<uint32_t>(e0, kMbrSectors);
    if (e0[kMbrType] != 0 && sectors != 0 && first < diskSectors) {
      PartitionInfo p;
      // n counts EBRs read, so an EBR with an empty first entry still uses up a number.
      p.number = 5 + n;
      p.scheme = "MBR";
      p.offset = first * kMbrSectorSize;
      p.size = std::min(sectors, diskSectors - first) * kMbrSectorSize;
      Probe(disk, p);
      out.push_back(p);
    }
    const uint64_t next = ReadLeOr<uint32_t>(e1, kMbrFirstLba);
    if (!IsExtended(e1[kMbrType]) || next == 0) break;
    ebr = extendedStart + next;
  }
  return out;
}

}  // namespace quarvel
