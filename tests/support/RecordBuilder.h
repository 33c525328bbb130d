// Builds synthetic NTFS file records for tests: header, attributes in the order added,
// end marker. Records come out as a fetch hands them over (fixups already applied).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NTFSQuery/RecordLayout.h"

namespace quarvel::test {

class RecordBuilder {
 public:
  // Starts a zeroed in-use record of recordSize bytes with the FILE signature; attributes are
  // appended from offset 56.
  explicit RecordBuilder(uint32_t recordSize = 1024) : bytes_(recordSize, 0) {
    bytes_[0] = 'F';
    bytes_[1] = 'I';
    bytes_[2] = 'L';
    bytes_[3] = 'E';
    Put16(kRecordUsaOffset, 48);
    // One update-sequence entry plus one per 512 bytes: 3 for a 1024-byte record. At two bytes
    // each, entries from offset 48 end before the first attribute at 56.
    Put16(kRecordUsaCount, uint16_t(1 + recordSize / 512));
    Put16(kRecordFirstAttribute, 56);
    Put16(kRecordFlags, kRecordFlagInUse);
    Put32(28, recordSize);  // allocated size of the record
    offset_ = 56;
  }

  RecordBuilder& Directory() {
    Put16(kRecordFlags, kRecordFlagInUse | kRecordFlagDirectory);
    return *this;
  }
  RecordBuilder& Base(int64_t base, uint16_t sequence = 1) {
    // The sequence number goes into the top 16 bits of the 64-bit reference.
    Put64(kRecordBaseReference, uint64_t(base) | (uint64_t(sequence) << 48));
    return *this;
  }
  RecordBuilder& Signature(const char* four) {
    for (int i = 0; i < 4; ++i) bytes_[i] = uint8_t(four[i]);
    return *this;
  }
  RecordBuilder& FirstAttribute(uint16_t offset) {
    Put16(kRecordFirstAttribute, offset);
    // Later attributes are written from the new offset, so call this before adding any.
    offset_ = offset;
    return *this;
  }

  RecordBuilder& StandardInformation(uint32_t attributes) {
    std::vector<uint8_t> value(72, 0);
    Set32(value, kStdInfoAttributes, attributes);
    return Resident(kAttrStandardInformation, value);
  }

  RecordBuilder& FileName(const std::u16string& name, int64_t parent, uint8_t nameSpace = 1,
                          uint32_t flags = 0, int64_t allocated = 0, int64_t real = 0) {
    // 66 fixed bytes, then the name in UTF-16LE: "file-00.dat" (11 characters) gives 88 bytes. The
    // parent reference below carries sequence number 3 in its top 16 bits.
    std::vector<uint8_t> value(66 + 2 * name.size(), 0);
    Set64(value, kFileNameParent, uint64_t(parent) | (uint64_t(3) << 48));
    Set64(value, kFileNameAllocatedSize, uint64_t(allocated));
    Set64(value, kFileNameRealSize, uint64_t(real));
    Set32(value, kFileNameFlags, flags);
    value[kFileNameLength] = uint8_t(name.size());
    value[kFileNameSpace] = nameSpace;
    for (size_t i = 0; i < name.size(); ++i) {
      value[kFileNameChars + 2 * i] = uint8_t(name[i]);
      value[kFileNameChars + 2 * i + 1] = uint8_t(name[i] >> 8);
    }
    return Resident(kAttrFileName, value);
  }

  // A resident attribute with an unnamed value at offset 24.
  RecordBuilder& Resident(uint32_t type, const std::vector<uint8_t>& value) {
    // A 24-byte header plus the value, rounded up to 8: a 72-byte standard information value gives
    // 96, and an 88-byte file name gives 112.
    const size_t length = Align8(24 + value.size());
    std::vector<uint8_t> a(length, 0);
    Set32(a, 0, type);
    Set32(a, 4, uint32_t(length));
    // 0 marks the attribute resident; NonResident stores 1 here.
    a[8] = 0;
    Set32(a, 16, uint32_t(value.size()));
    Set16(a, 20, 24);
    std::copy(value.begin(), value.end(), a.begin() + 24);
    return Append(a);
  }

  RecordBuilder& ResidentData(uint32_t valueLength) {
    return Resident(kAttrData, std::vector<uint8_t>(valueLength, 0xAB));
  }

  // A non-resident attribute whose run list (without its terminating 0) is runs.
  RecordBuilder& NonResident(uint32_t type, int64_t dataSize, const std::vector<uint8_t>& runs,
                             bool terminate = true) {
    // A 64-byte header, the runs and the optional terminating 0, rounded up to 8: three run bytes
    // give 68, so 72.
    const size_t length = Align8(64 + runs.size() + (terminate ? 1 : 0));
    std::vector<uint8_t> a(length, 0);
    Set32(a, 0, type);
    Set32(a, 4, uint32_t(length));
    a[8] = 1;
    Set16(a, kAttrMappingPairsOffset, 64);
    // Allocated, data and initialized sizes are all set to dataSize.
    Set64(a, 40, uint64_t(dataSize));  // allocated size
    Set64(a, kAttrDataSize, uint64_t(dataSize));
    Set64(a, 56, uint64_t(dataSize));  // initialized size
    std::copy(runs.begin(), runs.end(), a.begin() + 64);
    return Append(a);
  }

  RecordBuilder& NonResidentData(int64_t dataSize,
                                 const std::vector<uint8_t>& runs = {0x11, 1, 1}) {
    return NonResident(kAttrData, dataSize, runs);
  }

  // Raw attribute bytes, taken as they are.
  RecordBuilder& Raw(const std::vector<uint8_t>& attribute) { return Append(attribute); }

  // Ends the attribute list with the end marker.
  std::vector<uint8_t> Build(bool endMarker = true) const {
    std::vector<uint8_t> out = bytes_;
    // The marker is skipped when fewer than 8 bytes remain after the last attribute.
    if (endMarker && offset_ + 8 <= out.size()) {
      Set32(out, offset_, kAttrEnd);
      Set32(out, offset_ + 4, 0);
    }
    // Bytes in use are offset_ + 8 in both cases, even when the attributes ran past the record's
    // end.
    Set32(out, 24, uint32_t(offset_ + 8));  // bytes in use
    return out;
  }

  size_t Offset() const { return offset_; }

  static void Set16(std::vector<uint8_t>& v, size_t o, uint16_t x) {
    for (int i = 0; i < 2; ++i) v[o + i] = uint8_t(x >> (8 * i));
  }
  static void Set32(std::vector<uint8_t>& v, size_t o, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[o + i] = uint8_t(x >> (8 * i));
  }
  static void Set64(std::vector<uint8_t>& v, size_t o, uint64_t x) {
    for (int i = 0; i < 8; ++i) v[o + i] = uint8_t(x >> (8 * i));
  }

 private:
  // Rounds up to a multiple of 8: 100 becomes 104, and 96 stays 96.
  static size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }
  void Put16(size_t o, uint16_t x) { Set16(bytes_, o, x); }
  void Put32(size_t o, uint32_t x) { Set32(bytes_, o, x); }
  void Put64(size_t o, uint64_t x) { Set64(bytes_, o, x); }
  RecordBuilder& Append(const std::vector<uint8_t>& a) {
    // Bytes past the end of the record are dropped, yet offset_ still advances by the full length.
    // Build and Offset therefore see where the attribute would have ended.
    for (size_t i = 0; i < a.size() && offset_ + i < bytes_.size(); ++i) bytes_[offset_ + i] = a[i];
    offset_ += a.size();
    return *this;
  }

  std::vector<uint8_t> bytes_;
  size_t offset_ = 56;
};

}  // namespace quarvel::test
