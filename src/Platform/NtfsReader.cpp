/*
 * Opens an NTFS volume from a ByteSource and serves records of its MFT. Load reads the boot
 * sector, then record 0, gathers the MFT's $DATA and $BITMAP runs from it and from the extension
 * records its attribute list names, turns the $DATA runs into pieces_ mapping MFT offsets to
 * volume offsets, and packs the bitmap into one bit per record. FetchRecord serves records through
 * ChunkFor, a small cache of chunks read with ReadMftBytes and fixed up once per chunk.
 * VolumeLabel and VolumeData reach $Volume and $Bitmap through FetchRecord.
 */
#include "Platform/NtfsReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>

#include "NTFSQuery/RecordLayout.h"
#include "Platform/ErrorCodes.h"
#include "Platform/NtfsFixups.h"
#include "Platform/TextEncoding.h"

namespace quarvel {
namespace {

// --- Attribute header fields the reader needs beyond RecordLayout.h ---
constexpr size_t kAttrNameLength = 9;            // 8-bit, UTF-16 units
constexpr size_t kAttrResidentValueOffset = 20;  // 16-bit
constexpr size_t kAttrLowestVcn = 16;            // 64-bit, non-resident
constexpr size_t kAttrAllocatedSize = 40;        // 64-bit, non-resident
constexpr size_t kAttrInitializedSize = 56;      // 64-bit, non-resident
// Length of the non-resident header; mapping pairs may not start inside it.
constexpr size_t kAttrNonResidentHeader = 64;
constexpr uint32_t kAttrVolumeName = 0x60;
constexpr uint32_t kAttrBitmap = 0xB0;

// --- Attribute list entry ---
constexpr size_t kListType = 0;        // 32-bit
constexpr size_t kListLength = 4;      // 16-bit
constexpr size_t kListNameLength = 6;  // 8-bit
constexpr size_t kListStartVcn = 8;    // 64-bit
constexpr size_t kListReference = 16;  // 64-bit file reference of the record holding it
// The fixed part an entry needs before its name; a shorter length ends the list walk.
constexpr size_t kListMinimumEntry = 26;

// An attribute list this large is damage, not a real file.
constexpr uint64_t kMaxAttributeList = 4u << 20;
constexpr int64_t kMftRecord = 0;
constexpr int64_t kVolumeRecord = 3;
constexpr int64_t kBitmapRecord = 6;

// Sets whichever outputs are given and returns false, so each failure in Load is one return
// statement.
bool Fail(uint32_t* error, std::string* why, uint32_t code, std::string text) {
  if (error) *error = code;
  if (why) *why = std::move(text);
  return false;
}

// Permission errors become access denied; every other read error becomes a read fault.
uint32_t ReadErrorCode(int err) {
  return err == EACCES || err == EPERM ? kErrorAccessDenied : kErrorReadFault;
}

// A non-resident unnamed attribute of the wanted type: its runs and, for the first part
// (lowest VCN 0), its sizes.
struct NonResidentPart {
  // Load takes the sizes only from the part whose lowest VCN is 0.
  uint64_t lowestVcn = 0;
  uint64_t allocated = 0;
  uint64_t dataSize = 0;
  uint64_t initialized = 0;
  Bytes runs;
};

// Fails when the attribute is shorter than the non-resident header or its mapping pairs offset
// points into the header or past the attribute; the runs span then reaches to the attribute's end.
std::optional<NonResidentPart> ReadNonResident(const AttributeView& a) {
  if (a.bytes.size() < kAttrNonResidentHeader) return std::nullopt;
  NonResidentPart p;
  p.lowestVcn = ReadLeOr<uint64_t>(a.bytes, kAttrLowestVcn);
  p.allocated = ReadLeOr<uint64_t>(a.bytes, kAttrAllocatedSize);
  p.dataSize = ReadLeOr<uint64_t>(a.bytes, kAttrDataSize);
  p.initialized = ReadLeOr<uint64_t>(a.bytes, kAttrInitializedSize);
  const uint16_t runsAt = ReadLeOr<uint16_t>(a.bytes, kAttrMappingPairsOffset);
  if (runsAt < kAttrNonResidentHeader || runsAt > a.bytes.size()) return std::nullopt;
  p.runs = a.bytes.subspan(runsAt);
  return p;
}

// The value is returned only when offset and length both fit inside the attribute, so a damaged
// header yields nothing instead of a span past it.
std::optional<Bytes> ResidentValueOf(const AttributeView& a) {
  const uint32_t length = ReadLeOr<uint32_t>(a.bytes, kAttrValueLength);
  const uint16_t at = ReadLeOr<uint16_t>(a.bytes, kAttrResidentValueOffset);
  if (!Fits(a.bytes, at, length)) return std::nullopt;
  return a.bytes.subspan(at, length);
}

bool Unnamed(const AttributeView& a) {
  return ReadLeOr<uint8_t>(a.bytes, kAttrNameLength) == 0;
}

// Writes the low width bytes of value, least significant first; offset + width must fit in out.
void WriteLe(std::span<uint8_t> out, size_t offset, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) out[offset + i] = uint8_t(value >> (8 * i));
}

}  // namespace

// An odd trailing byte is dropped by the halving.
std::string Utf16LeToUtf8(Bytes text) {
  std::u16string units(text.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(ReadLeOr<uint16_t>(text, 2 * i));
  return Utf16ToUtf8(units);
}

std::unique_ptr<NtfsReader> NtfsReader::Open(std::unique_ptr<ByteSource> source, uint32_t* error,
                                             std::string* why) {
  // The constructor only stores the source; a reader whose Load fails is destroyed here, so
  // callers only ever get loaded readers.
  std::unique_ptr<NtfsReader> reader(new NtfsReader(std::move(source)));
  if (!reader->Load(error, why)) return nullptr;
  return reader;
}

bool NtfsReader::Load(uint32_t* error, std::string* why) {
  std::vector<uint8_t> boot(kBootSectorSize);
  int err = 0;
  // Checked first, so a short source is reported as unrecognized rather than as a read fault.
  if (source_->Size() < kBootSectorSize)
    return Fail(error, why, kErrorUnrecognizedVolume, "too small to hold a volume");
  if (!source_->ReadAt(0, boot, &err))
    return Fail(error, why, ReadErrorCode(err), "cannot read the boot sector");
  std::string reason;
  const auto geometry = ParseBootSector(boot, &reason);
  if (!geometry) return Fail(error, why, kErrorUnrecognizedVolume, reason);
  geometry_ = *geometry;
  const uint32_t recordSize = geometry_.bytesPerRecord;
  const uint64_t cluster = geometry_.bytesPerCluster;
  const uint64_t sourceClusters = source_->Size() / cluster;
  // The bound handed to DecodeRunList is the smaller of the boot sector's cluster count and the
  // whole clusters the source holds, e.g. 999,999 rather than 1,000,000 for an image missing its
  // last cluster.
  const uint64_t clusters = std::min(geometry_.totalClusters, sourceClusters);

  // Record 0, read straight from the MFT's first cluster.
  std::vector<uint8_t> record0(recordSize);
  // ParseBootSector ensures mftLcn < totalClusters and keeps totalClusters times the cluster size
  // below 2^62, so this product cannot overflow; the source may still be shorter, hence the check.
  const uint64_t mftStart = geometry_.mftLcn * cluster;
  if (mftStart > source_->Size() || source_->Size() - mftStart < recordSize)
    return Fail(error, why, kErrorFileCorrupt, "the MFT lies past the end of the volume");
  if (!source_->ReadAt(mftStart, record0, &err))
    return Fail(error, why, ReadErrorCode(err), "cannot read the MFT");
  // Record 0 must carry the file signature and intact fixups before any attribute of it is read.
  if (!HasFileSignature(record0) || ApplyFixups(record0) != FixupResult::kApplied)
    return Fail(error, why, kErrorFileCorrupt, "record 0 of the MFT is damaged");

  // Parts of the MFT's $DATA and $BITMAP, from record 0 and the extension records its
  // attribute list names.
  std::vector<NtfsExtent> dataRuns, bitmapRuns;
  std::optional<NonResidentPart> dataFirst, bitmapFirst;
  std::vector<uint8_t> residentBitmap;
  bool hasResidentBitmap = false;
  std::vector<uint8_t> attributeList;
  bool damaged = false;

  // Adds one record's attributes to the shared locals and sets damaged instead of returning, so
  // the caller checks damaged after each call. Only the base record's attribute list is read.
  // Unnamed $DATA and $BITMAP runs from every record are appended to the same vectors, each
  // carrying its VCN, and are sorted later.
  auto collect = [&](Bytes record, bool base) {
    AttributeWalk walk(record);
    if (!walk.Valid()) {
      damaged = true;
      return;
    }
    while (auto a = walk.Next()) {
      if (a->type == kAttrAttributeList && base) {
        if (!a->NonResident()) {
          auto value = ResidentValueOf(*a);
          if (!value)
            damaged = true;
          else
            attributeList.assign(value->begin(), value->end());
        } else {
          // A non-resident list must start at VCN 0 and stay within 4 MiB; it is read whole
          // through the runs decoded here.
          auto part = ReadNonResident(*a);
          std::vector<NtfsExtent> runs;
          if (!part || part->lowestVcn != 0 || part->dataSize > kMaxAttributeList ||
              !DecodeRunList(part->runs, 0, clusters, runs) ||
              !ReadClusters(runs, part->dataSize, attributeList, &err))
            damaged = true;
        }
      } else if ((a->type == kAttrData || a->type == kAttrBitmap) && Unnamed(*a)) {
        const bool isData = a->type == kAttrData;
        if (!a->NonResident()) {
          auto value = ResidentValueOf(*a);
          // A resident $DATA counts as damage; a resident $BITMAP value is copied and later used
          // in place of any runs.
          if (isData || !value) {
            damaged = true;  // the MFT's data is never resident
          } else {
            residentBitmap.assign(value->begin(), value->end());
            hasResidentBitmap = true;
          }
          continue;
        }
        auto part = ReadNonResident(*a);
        auto& runs = isData ? dataRuns : bitmapRuns;
        if (!part || !DecodeRunList(part->runs, part->lowestVcn, clusters, runs)) {
          damaged = true;
          continue;
        }
        // Sizes come from the part at VCN 0; another part at VCN 0 in a later record replaces
        // them.
        if (part->lowestVcn == 0) (isData ? dataFirst : bitmapFirst) = part;
      }
    }
  };
  collect(record0, true);
  if (damaged) return Fail(error, why, kErrorFileCorrupt, "record 0 of the MFT is damaged");

  // Rebuilds pieces_ from all $DATA runs known so far, sorted by VCN, keeping them only while each
  // starts where the last ended and none is sparse. Example with 4096-byte clusters: runs at VCN 0
  // (8 clusters) and VCN 8 (4 clusters) give pieces at MFT offsets 0 and 32768, 32768 and 16384
  // bytes long; a run at VCN 16 is dropped while VCN 12 is missing. ReadMftBytes relies on pieces_
  // being sorted and contiguous.
  auto buildPieces = [&]() {
    pieces_.clear();
    auto runs = dataRuns;
    std::sort(runs.begin(), runs.end(),
              [](const NtfsExtent& a, const NtfsExtent& b) { return a.vcn < b.vcn; });
    uint64_t vcn = 0;
    for (const auto& r : runs) {
      if (r.vcn != vcn || r.sparse) break;  // stop at a gap, overlap or hole
      pieces_.push_back({r.vcn * cluster, r.lcn * cluster, r.count * cluster});
      vcn += r.count;
    }
  };

  // Extension records hold further parts; read them with what is mapped so far, in order of
  // their starting VCN so that each one's own record is usually mapped already.
  if (!attributeList.empty()) {
    std::map<uint64_t, int64_t> extensions;  // start VCN -> record (of $DATA parts first)
    std::vector<int64_t> others;
    const Bytes list(attributeList);
    // Each entry's length leads to the next; a length below the fixed part or running past the
    // list ends the walk, and anything after it is ignored.
    for (size_t pos = 0; pos + kListMinimumEntry <= list.size();) {
      const uint32_t type = ReadLeOr<uint32_t>(list, pos + kListType);
      const uint16_t length = ReadLeOr<uint16_t>(list, pos + kListLength);
      if (length < kListMinimumEntry || !Fits(list, pos, length)) break;
      const int64_t ref = RecordNumberOf(ReadLeOr<uint64_t>(list, pos + kListReference));
      // Entries pointing at record 0 were already collected, and named attributes are skipped;
      // emplace keeps the first record given for a repeated start VCN.
      if (ref != kMftRecord && ReadLeOr<uint8_t>(list, pos + kListNameLength) == 0) {
        if (type == kAttrData)
          extensions.emplace(ReadLeOr<uint64_t>(list, pos + kListStartVcn), ref);
        else if (type == kAttrBitmap)
          others.push_back(ref);
      }
      pos += length;
    }
    // $DATA extension records come first, by ascending start VCN, then the $BITMAP ones; a record
    // named more than once is read only once.
    std::vector<int64_t> order;
    for (const auto& [vcn, ref] : extensions) order.push_back(ref);
    order.insert(order.end(), others.begin(), others.end());
    std::vector<int64_t> done;
    std::vector<uint8_t> extension(recordSize);
    for (int64_t ref : order) {
      if (std::find(done.begin(), done.end(), ref) != done.end()) continue;
      done.push_back(ref);
      // pieces_ is rebuilt before each read so that runs found in earlier extension records can
      // map this one; a record beyond every mapped range fails ReadMftBytes and ends Load.
      buildPieces();
      // An extension record must name record 0 as its base, otherwise its attributes belong to
      // another file.
      if (!ReadMftBytes(uint64_t(ref) * recordSize, extension, &err) ||
          !HasFileSignature(extension) || ApplyFixups(extension) != FixupResult::kApplied ||
          RecordNumberOf(ReadLeOr<uint64_t>(Bytes(extension), kRecordBaseReference)) != kMftRecord)
        return Fail(error, why, kErrorFileCorrupt,
                    "extension record " + std::to_string(ref) + " of the MFT is damaged");
      collect(extension, false);
      if (damaged)
        return Fail(error, why, kErrorFileCorrupt,
                    "extension record " + std::to_string(ref) + " of the MFT is damaged");
    }
  }
  buildPieces();
  if (!dataFirst || pieces_.empty())
    return Fail(error, why, kErrorFileCorrupt, "the MFT has no data runs");

  uint64_t mapped = 0;
  for (const auto& p : pieces_) mapped += p.length;
  // The initialized size decides how many records exist; it may exceed neither the allocated size,
  // the data size nor the bytes pieces_ maps, so every record below recordCount_ can be read.
  // Example: 262144 initialized bytes with 1024-byte records give 256 records.
  mftValidLength_ = dataFirst->initialized;
  if (mftValidLength_ > dataFirst->allocated || mftValidLength_ > dataFirst->dataSize ||
      mftValidLength_ > mapped)
    return Fail(error, why, kErrorFileCorrupt, "the MFT's size does not match its runs");
  for (const auto& p : pieces_)
    if (p.volumeOffset + p.length > source_->Size())
      return Fail(error, why, kErrorFileCorrupt, "the MFT lies past the end of the volume");
  recordCount_ = int64_t(mftValidLength_ / recordSize);
  if (recordCount_ < 1) return Fail(error, why, kErrorFileCorrupt, "the MFT is empty");

  // The MFT's bitmap: one bit per record in use. Bits past its end count as free.
  const uint64_t bitmapNeeded = (uint64_t(recordCount_) + 7) / 8;
  std::vector<uint8_t> bits;
  if (hasResidentBitmap) {
    bits = std::move(residentBitmap);
  } else if (bitmapFirst) {
    // The read stops at the bitmap's initialized size; missing bytes stay zero in bitmap_, so
    // their records count as free.
    if (!ReadClusters(bitmapRuns, std::min(bitmapNeeded, bitmapFirst->initialized), bits, &err))
      return Fail(error, why, kErrorFileCorrupt, "the MFT's bitmap cannot be read");
  } else {
    return Fail(error, why, kErrorFileCorrupt, "the MFT has no bitmap");
  }
  // Extra bytes would describe slots past recordCount_.
  bits.resize(std::min<uint64_t>(bits.size(), bitmapNeeded));
  bitmap_.assign((uint64_t(recordCount_) + 63) / 64, 0);
  // Byte i goes to word i / 8 at bit 8 * (i % 8), so record n is bit n % 64 of word n / 64, as
  // InUse reads it; e.g. byte 9 fills bits 8 to 15 of word 1, records 72 to 79.
  for (size_t i = 0; i < bits.size(); ++i) bitmap_[i / 8] |= uint64_t(bits[i]) << (8 * (i % 8));
  // Drop bits of slots past the valid length.
  if (recordCount_ % 64) bitmap_.back() &= (uint64_t(1) << (recordCount_ % 64)) - 1;

  const uint64_t mftBytes = uint64_t(recordCount_) * recordSize;
  const size_t chunkCount = size_t((mftBytes + kChunkBytes - 1) / kChunkBytes);
  // At most kCacheChunks slots, fewer for a small MFT; each slot keeps one state per record of a
  // full chunk.
  chunks_.resize(std::min(kCacheChunks, chunkCount));
  for (auto& c : chunks_) {
    c.states.resize(kChunkBytes / recordSize);
  }
  return true;
}

// upper_bound finds the first piece starting after mftOffset, so the one before it holds the first
// byte; the loop then moves through consecutive pieces. Offsets before the first piece, past the
// last one, or in a gap between pieces fail with EIO.
bool NtfsReader::ReadMftBytes(uint64_t mftOffset, std::span<uint8_t> out, int* err) const {
  size_t done = 0;
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), mftOffset,
                             [](uint64_t off, const MftPiece& p) { return off < p.mftOffset; });
  if (it == pieces_.begin()) {
    *err = EIO;
    return false;
  }
  --it;
  while (done < out.size()) {
    if (it == pieces_.end()) {
      *err = EIO;
      return false;
    }
    const uint64_t at = mftOffset + done;
    if (at < it->mftOffset || at >= it->mftOffset + it->length) {
      *err = EIO;
      return false;
    }
    const uint64_t within = at - it->mftOffset;
    // Only the part of this piece still needed is read, so a range crossing a piece boundary takes
    // one source read per piece.
    const size_t n = size_t(std::min<uint64_t>(out.size() - done, it->length - within));
    if (!source_->ReadAt(it->volumeOffset + within, out.subspan(done, n), err)) return false;
    done += n;
    ++it;
  }
  return true;
}

// Fills out with length bytes from the runs, leaving sparse runs as zeros. Before allocating,
// every non-sparse run must lie inside the source and all runs together, sparse ones included,
// must span at least length, so a damaged length cannot force a huge allocation. Sorted by VCN,
// the runs must follow one another without a gap up to length; runs beyond length are not read.
bool NtfsReader::ReadClusters(const std::vector<NtfsExtent>& runs, uint64_t length,
                              std::vector<uint8_t>& out, int* err) const {
  const uint64_t cluster = geometry_.bytesPerCluster;
  // Every byte must come from the source, so its size bounds what we allocate.
  uint64_t available = 0;
  for (const auto& r : runs) {
    if (!r.sparse && (r.lcn + r.count) * cluster > source_->Size()) return false;
    available += r.count * cluster;
  }
  if (length > available) return false;
  out.assign(size_t(length), 0);
  auto sorted = runs;
  std::sort(sorted.begin(), sorted.end(),
            [](const NtfsExtent& a, const NtfsExtent& b) { return a.vcn < b.vcn; });
  uint64_t pos = 0;
  for (const auto& r : sorted) {
    if (pos >= length) break;
    if (r.vcn * cluster != pos) return false;
    const uint64_t n = std::min(length - pos, r.count * cluster);
    if (!r.sparse && !source_->ReadAt(r.lcn * cluster, std::span(out).subspan(pos, n), err))
      return false;
    pos += n;
  }
  return pos >= length;
}

bool NtfsReader::InUse(int64_t n) const {
  // Numbers outside 0 to recordCount_ - 1 are reported as not in use.
  if (n < 0 || n >= recordCount_) return false;
  return (bitmap_[size_t(n) / 64] >> (n % 64)) & 1;
}

// n must be from 0 to recordCount_ - 1. Bits above n in its word are masked off, then words are
// scanned downward and countl_zero finds the top set bit. Example: n = 70 is bit 6 of word 1, the
// mask 0x7F keeps records 64 to 70, and if only record 66 is set the result is 64 + 63 - 61 = 66.
// Bit 63 is not masked because 2 << 63 would give 0.
int64_t NtfsReader::HighestInUseAtOrBelow(int64_t n) const {
  size_t word = size_t(n) / 64;
  uint64_t bits = bitmap_[word];
  const unsigned bit = unsigned(n % 64);
  if (bit != 63) bits &= (uint64_t(2) << bit) - 1;
  while (true) {
    if (bits) return int64_t(word * 64 + 63 - std::countl_zero(bits));
    if (word == 0) return 0;  // nothing in use below: record 0 stands for the MFT itself
    bits = bitmap_[--word];
  }
}

// Returns the slot holding the chunk, tried first at lastChunk_, then by a scan that also picks
// the slot with the smallest lastUse as the one to replace. The replaced slot gets index -1 before
// reading, so a failed read leaves no chunk claimed under the wrong index. Each record read is
// classified once: no file signature means raw, otherwise fixups decide between ok and torn, so
// later fetches copy fixed-up bytes.
const NtfsReader::Chunk* NtfsReader::ChunkFor(int64_t chunkIndex, uint32_t* error) {
  ++clock_;
  if (chunks_[lastChunk_].index == chunkIndex) {
    chunks_[lastChunk_].lastUse = clock_;
    return &chunks_[lastChunk_];
  }
  size_t victim = 0;
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (chunks_[i].index == chunkIndex) {
      chunks_[i].lastUse = clock_;
      lastChunk_ = i;
      return &chunks_[i];
    }
    if (chunks_[i].lastUse < chunks_[victim].lastUse) victim = i;
  }
  Chunk& c = chunks_[victim];
  c.index = -1;
  const uint32_t recordSize = geometry_.bytesPerRecord;
  const uint64_t start = uint64_t(chunkIndex) * kChunkBytes;
  // The last chunk ends at the last record and may be shorter than kChunkBytes.
  const uint64_t end = std::min<uint64_t>(start + kChunkBytes, uint64_t(recordCount_) * recordSize);
  const size_t length = size_t(end - start);
  int err = 0;
  if (!c.bytes) c.bytes.reset(new uint8_t[kChunkBytes]);
  const std::span<uint8_t> bytes(c.bytes.get(), length);
  if (!ReadMftBytes(start, bytes, &err)) {
    *error = ReadErrorCode(err);
    return nullptr;
  }
  for (size_t r = 0; r < length / recordSize; ++r) {
    auto record = bytes.subspan(r * recordSize, recordSize);
    if (!HasFileSignature(record))
      c.states[r] = kRecordRaw;  // not a file record: handed out as it is
    else
      c.states[r] = ApplyFixups(record) == FixupResult::kApplied ? kRecordOk : kRecordTorn;
  }
  c.index = chunkIndex;
  c.lastUse = clock_;
  lastChunk_ = victim;
  return &c;
}

// Output layout: the 8-byte number of the record actually returned, the 4-byte record size, then
// the record. n past the end is clamped to the last record, and an unused n gives the nearest
// in-use record below, so callers compare the returned number with n. Torn records fail with
// kErrorFileCorrupt; raw ones are copied as they are.
bool NtfsReader::FetchRecord(int64_t n, std::span<uint8_t> out, uint32_t* error) {
  const uint32_t recordSize = geometry_.bytesPerRecord;
  if (out.size() < kFileRecordOutputHeader + recordSize) {
    *error = kErrorInsufficientBuffer;
    return false;
  }
  if (n < 0) {
    *error = kErrorInvalidParameter;
    return false;
  }
  const int64_t wanted = std::min(n, recordCount_ - 1);
  const int64_t found = HighestInUseAtOrBelow(wanted);
  const uint64_t offset = uint64_t(found) * recordSize;
  const Chunk* chunk = ChunkFor(int64_t(offset / kChunkBytes), error);
  if (!chunk) return false;
  const size_t within = size_t(offset % kChunkBytes);
  if (chunk->states[within / recordSize] == kRecordTorn) {
    *error = kErrorFileCorrupt;
    return false;
  }
  WriteLe(out, 0, uint64_t(found), 8);
  WriteLe(out, 8, recordSize, 4);
  std::memcpy(out.data() + kFileRecordOutputHeader, chunk->bytes.get() + within, recordSize);
  return true;
}

// Empty when record 3 cannot be fetched or another record came back; otherwise the first resident
// $VOLUME_NAME value, in UTF-8.
std::string NtfsReader::VolumeLabel() {
  std::vector<uint8_t> out(kFileRecordOutputHeader + geometry_.bytesPerRecord);
  uint32_t error = 0;
  if (!FetchRecord(kVolumeRecord, out, &error) ||
      ReadLeOr<uint64_t>(Bytes(out), 0) != uint64_t(kVolumeRecord))
    return {};
  AttributeWalk walk(Bytes(out).subspan(kFileRecordOutputHeader));
  while (auto a = walk.Next()) {
    if (a->type != kAttrVolumeName || a->NonResident()) continue;
    if (auto value = ResidentValueOf(*a)) return Utf16LeToUtf8(*value);
  }
  return {};
}

// Counts the set bits of $Bitmap's unnamed non-resident $DATA, one bit per cluster, and returns
// the clear ones; 0 also stands for not known. Whole bytes are counted first, then the low total %
// 8 bits of the last byte. Example: 1,000,003 clusters need 125,001 bytes: 125,000 whole bytes,
// then the 3 low bits of byte 125,000.
int64_t NtfsReader::CountFreeClusters() {
  // Counting is cheap only while $Bitmap is small; larger volumes report 0 as "not known".
  constexpr uint64_t kMaxBitmapToCount = 8u << 20;
  std::vector<uint8_t> out(kFileRecordOutputHeader + geometry_.bytesPerRecord);
  uint32_t error = 0;
  if (!FetchRecord(kBitmapRecord, out, &error) ||
      ReadLeOr<uint64_t>(Bytes(out), 0) != uint64_t(kBitmapRecord))
    return 0;
  AttributeWalk walk(Bytes(out).subspan(kFileRecordOutputHeader));
  while (auto a = walk.Next()) {
    if (a->type != kAttrData || !Unnamed(*a) || !a->NonResident()) continue;
    auto part = ReadNonResident(*a);
    std::vector<NtfsExtent> runs;
    const uint64_t need = (geometry_.totalClusters + 7) / 8;
    if (!part || part->lowestVcn != 0 || need > kMaxBitmapToCount ||
        !DecodeRunList(part->runs, 0, geometry_.totalClusters, runs))
      return 0;
    std::vector<uint8_t> bits;
    int err = 0;
    if (!ReadClusters(runs, need, bits, &err)) return 0;
    const uint64_t total = geometry_.totalClusters;
    uint64_t used = 0;
    for (uint64_t i = 0; i < total / 8; ++i) used += std::popcount(bits[i]);
    if (total % 8) used += std::popcount(unsigned(bits[total / 8] & ((1u << (total % 8)) - 1)));
    return int64_t(geometry_.totalClusters - used);
  }
  return 0;
}

// A negative freeClusters_ triggers the count, whose result is kept for later calls.
// ClustersPerFileRecordSegment is 0 when a record is smaller than a cluster, e.g. 1024-byte
// records on 4096-byte clusters.
NtfsVolumeDataBuffer NtfsReader::VolumeData() {
  if (freeClusters_ < 0) freeClusters_ = CountFreeClusters();
  NtfsVolumeDataBuffer d;
  d.VolumeSerialNumber = int64_t(geometry_.serialNumber);
  d.NumberSectors = int64_t(geometry_.totalSectors);
  d.TotalClusters = int64_t(geometry_.totalClusters);
  d.FreeClusters = freeClusters_;
  d.BytesPerSector = geometry_.bytesPerSector;
  d.BytesPerCluster = geometry_.bytesPerCluster;
  d.BytesPerFileRecordSegment = geometry_.bytesPerRecord;
  d.ClustersPerFileRecordSegment = geometry_.bytesPerRecord >= geometry_.bytesPerCluster
                                       ? geometry_.bytesPerRecord / geometry_.bytesPerCluster
                                       : 0;
  d.MftValidDataLength = int64_t(mftValidLength_);
  d.MftStartLcn = int64_t(geometry_.mftLcn);
  d.Mft2StartLcn = int64_t(geometry_.mftMirrLcn);
  return d;
}

}  // namespace quarvel
