// TNTFSVolume: one opened NTFS volume. Identity and geometry are read once at
// construction; file records are fetched by number through the platform; the record
// readers and the catalogue passes are operations of the volume.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "NTFSQuery/Attributes.h"
#include "NTFSQuery/FileIDs.h"
#include "NTFSQuery/Interfaces.h"
#include "NTFSQuery/LittleEndian.h"
#include "NTFSQuery/RecordSummary.h"
#include "Platform/Platform.h"

namespace quarvel {

class TNTFSVolume {
 public:
  // Constructs the volume of the drive whose letter is the first character of driveText
  // (e.g. "C:\"). Messages of the record fetch go to reporter (stderr when null).
  explicit TNTFSVolume(const std::string& driveText, Platform& platform = CurrentPlatform(),
                       Reporter* reporter = nullptr);
  virtual ~TNTFSVolume() = default;
  TNTFSVolume(const TNTFSVolume&) = delete;
  TNTFSVolume& operator=(const TNTFSVolume&) = delete;

  double Progress = 0;
  std::array<uint64_t, 9> ByteMasks{};
  // Output area of FetchRecord: 8-byte record number, 4-byte length, then the record.
  // Sized from BytesPerFileRecord (12 + 1024 = 1036 bytes for the usual 1024-byte records).
  std::vector<uint8_t> RecordBuffer;
  quarvel::VolumeHandle VolumeHandle = 0;
  std::string DevicePath;
  std::string Drive;
  std::string FileSystemName;
  int64_t TotalClusters = 0;
  uint32_t BytesPerFileRecord = 0;
  int64_t MftValidDataLength = 0;
  // The platform's error code of the last failed attempt to open the device (0: none).
  uint32_t OpenError = 0;
  // Why the last enumeration could not read the volume ("" when it could).
  std::string Problem;

  // --- identity and geometry ---
  void ReadVolumeInformation();
  void ReadNtfsVolumeData();
  bool ReadyForRecordFetching() const;
  // Record size the buffers are made for: BytesPerFileRecord, or 1024 before it is known.
  uint32_t RecordSize() const;

  // --- record access ---
  int64_t FetchRecordOnce(std::span<uint8_t> destination, int64_t n);
  int64_t FetchRecordInto(std::span<uint8_t> destination, int64_t n);
  int64_t FetchRecord(int64_t n);
  int64_t LastRecordIndex() const;
  int64_t FetchLastRecord();
  bool OpenVolume();
  void CloseVolume();
  // The record bytes of RecordBuffer (from byte 12).
  Bytes Record() const;

  // --- record readers ---
  void ReadRecordSummary(int64_t n, bool& isDirectory, bool& isSystem, RecordSummary& summary,
                         std::u16string& name);
  void ReadRecordSizes(int64_t n, int64_t& dataSize);
  int64_t FetchRecordBase(int64_t n, int64_t& baseRecordNumber);
  void ReadAttributes(int64_t n, TAttributes& attributes);
  void ReadDataRuns(uint8_t position, TDataRuns& runs, int64_t n);

  // --- catalogue passes ---
  void EnumerateFiles(TFileIDs& files, Application& application);
  void CountFragments(TFileIDs& files, Application& application);
  void CountClusters(TFileIDs& files);
  void SortByBaseRecord(const TFileIDs& files, TCardinalArray& order) const;

  Platform& platform() { return platform_; }

 private:
  // Fetches record n into RecordBuffer and tells whether exactly that record arrived.
  bool FetchExactRecord(int64_t n);
  // Fetches record n into buffer and tells whether exactly that record arrived.
  bool FetchExactInto(std::span<uint8_t> buffer, int64_t n);
  // Counts the non-sparse runs of every non-resident attribute of record n (one fetch).
  int32_t CountRecordFragments(int64_t n);
  // The summary of a base record whose bytes are at hand; `asked` names the placeholder.
  void SummarizeBaseRecord(Bytes record, int64_t n, int64_t asked, bool& isDirectory,
                           bool& isSystem, RecordSummary& summary, std::u16string& name);
  // Remembers the $FILE_NAME attributes that stand in extension record `record`.
  void NoteExtensionNames(int64_t record, int64_t base);
  // Gives the entries of files whose $FILE_NAME stands only in an extension record the
  // name, parent and flags from there.
  void ApplyExtensionNames(TFileIDs& files);
  std::vector<uint8_t>& ScratchBuffer();
  // Walks the attributes of record bytes and counts the non-sparse runs of every
  // non-resident one.
  int32_t CountFragmentsOf(Bytes record) const;
  // Decodes the run list of one non-resident attribute into runs.
  void DecodeRuns(Bytes attribute, TDataRuns& runs) const;
  // Calls f(sparse, lcn, clusterCount) for each run of a non-resident attribute's run list,
  // stopping at its end marker or at anything that would leave the attribute.
  template <typename F>
  void ForEachRun(Bytes attribute, F&& f) const;

  Platform& platform_;
  Reporter& reporter_;
  std::vector<uint8_t> scratch_;  // the record readers' own fetch buffer

  // Bookkeeping of the enumeration for ApplyExtensionNames.
  struct ExtensionName {
    int64_t base = 0;
    int64_t record = 0;
    int64_t parent = 0;
    uint32_t flags = 0;
    std::u16string name;
  };
  std::vector<ExtensionName> extensionNames_;
  std::vector<int64_t> namelessBases_;
  // Whether the last ReadRecordSummary took a name that is not in the DOS name space.
  bool summaryNamed_ = false;
  // Whether the last FetchRecord call succeeded.
  bool lastFetchOk_ = false;
};

// Decimal digits of a number as UTF-16 text.
std::u16string Utf16Decimal(int64_t value);

// A short reason for an open failure that a user can act on, e.g.
// "access denied: run as administrator/root".
std::string DescribeOpenError(Platform& platform, uint32_t code);

}  // namespace quarvel
