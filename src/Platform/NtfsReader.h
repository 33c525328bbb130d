// Reads the Master File Table of an NTFS volume the way Windows hands it out through its
// file-record control code: record n, or the highest lower record in use, with the
// update-sequence fixups applied.
//
// The MFT is never held whole: a small LRU cache of fixed-up MFT chunks is filled by reading
// the MFT's extents, so a scan that walks the records downward or upward reads each chunk
// once, and a fetch costs a bitmap lookup and a copy, with no system call and no allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/NtfsBootSector.h"
#include "Platform/NtfsByteSource.h"
#include "Platform/NtfsRunList.h"
#include "Platform/Platform.h"

namespace quarvel {

class NtfsReader {
 public:
  // Bytes of MFT per cache chunk and number of chunks kept.
  static constexpr uint32_t kChunkBytes = 128 * 1024;
  static constexpr size_t kCacheChunks = 16;

  // Reads the boot sector, record 0 (following its attribute list) and the MFT's bitmap.
  // On failure returns null with a Win32 error code in *error (kErrorUnrecognizedVolume when
  // the source is not NTFS, kErrorFileCorrupt when it is damaged, kErrorReadFault on a read
  // error) and a one-line reason in *why.
  static std::unique_ptr<NtfsReader> Open(std::unique_ptr<ByteSource> source, uint32_t* error,
                                          std::string* why);

  const NtfsGeometry& Geometry() const { return geometry_; }
  // FSCTL_GET_NTFS_VOLUME_DATA's answer; free clusters are counted from $Bitmap once.
  NtfsVolumeDataBuffer VolumeData();
  // Record slots that the MFT's valid length covers.
  int64_t RecordCount() const { return recordCount_; }
  uint64_t MftValidLength() const { return mftValidLength_; }
  bool InUse(int64_t n) const;

  // FSCTL_GET_NTFS_FILE_RECORD: writes the number of the record returned (8 bytes), the
  // record size (4 bytes) and the fixed-up record into out. False with a Win32 error code
  // in *error when out is too small, the record is torn or cannot be read.
  bool FetchRecord(int64_t n, std::span<uint8_t> out, uint32_t* error);

  // The volume label from $Volume ($VOLUME_NAME of record 3), as UTF-8.
  std::string VolumeLabel();

 private:
  struct MftPiece {  // a stretch of the MFT: bytes [mftOffset, +length) at volumeOffset
    uint64_t mftOffset = 0;
    uint64_t volumeOffset = 0;
    uint64_t length = 0;
  };
  enum RecordState : uint8_t { kRecordOk, kRecordTorn, kRecordRaw };
  struct Chunk {
    int64_t index = -1;  // chunk number, -1 when empty
    uint64_t lastUse = 0;
    // Allocated when the slot is first filled, and not cleared: the read overwrites it.
    std::unique_ptr<uint8_t[]> bytes;
    std::vector<uint8_t> states;  // one RecordState per record
  };

  explicit NtfsReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
  bool Load(uint32_t* error, std::string* why);
  bool ReadMftBytes(uint64_t mftOffset, std::span<uint8_t> out, int* err) const;
  bool ReadClusters(const std::vector<NtfsExtent>& runs, uint64_t length, std::vector<uint8_t>& out,
                    int* err) const;
  const Chunk* ChunkFor(int64_t chunkIndex, uint32_t* error);
  int64_t HighestInUseAtOrBelow(int64_t n) const;
  int64_t CountFreeClusters();

  std::unique_ptr<ByteSource> source_;
  NtfsGeometry geometry_;
  uint64_t mftValidLength_ = 0;
  int64_t recordCount_ = 0;
  std::vector<MftPiece> pieces_;
  std::vector<uint64_t> bitmap_;  // MFT bitmap, one bit per record
  std::vector<Chunk> chunks_;
  size_t lastChunk_ = 0;
  uint64_t clock_ = 0;
  int64_t freeClusters_ = -1;  // -1: not counted yet
};

// UTF-16LE bytes to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(Bytes text);

}  // namespace quarvel
