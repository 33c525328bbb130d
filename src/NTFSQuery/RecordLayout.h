// The on-disk layout of an NTFS file record, as far as Quarvel reads it, and the one
// attribute walk that every record reader shares. All offsets are in bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "NTFSQuery/LittleEndian.h"

namespace quarvel {

// --- File record header (from the start of the record) ---
inline constexpr size_t kRecordSignature = 0;        // "FILE"
inline constexpr size_t kRecordUsaOffset = 4;        // 16-bit offset of the update sequence array
inline constexpr size_t kRecordUsaCount = 6;         // 16-bit number of entries (1 + sectors)
inline constexpr size_t kRecordFirstAttribute = 20;  // 16-bit offset of the first attribute
inline constexpr size_t kRecordFlags = 22;           // 16-bit record flags
inline constexpr size_t kRecordBaseReference = 32;   // 64-bit base file record reference
inline constexpr uint16_t kRecordFlagInUse = 0x0001;
inline constexpr uint16_t kRecordFlagDirectory = 0x0002;
// The first attribute must start below this offset, whatever the record size.
inline constexpr uint32_t kFirstAttributeLimit = 1024;
// Size of the records the record readers were first written for.
inline constexpr uint32_t kClassicRecordSize = 1024;

// --- Attribute header (from the start of the attribute) ---
inline constexpr size_t kAttrType = 0;         // 32-bit type code
inline constexpr size_t kAttrLength = 4;       // 32-bit length of the whole attribute
inline constexpr size_t kAttrNonResident = 8;  // 8-bit form: 0 resident, 1 non-resident
// Resident form
inline constexpr size_t kAttrValueLength = 16;    // 32-bit value length
inline constexpr size_t kAttrResidentValue = 24;  // value of an unnamed resident attribute
// Non-resident form
inline constexpr size_t kAttrMappingPairsOffset = 32;  // 16-bit offset of the run list
inline constexpr size_t kAttrDataSize = 48;            // 64-bit real size
// Smallest header a walk accepts: type, length, form and the resident value length.
inline constexpr size_t kAttrMinimumHeader = 24;

// --- Attribute type codes ---
inline constexpr uint32_t kAttrStandardInformation = 0x10;
inline constexpr uint32_t kAttrAttributeList = 0x20;
inline constexpr uint32_t kAttrFileName = 0x30;
inline constexpr uint32_t kAttrData = 0x80;
inline constexpr uint32_t kAttrEnd = 0xFFFFFFFF;

// --- $STANDARD_INFORMATION value ---
inline constexpr size_t kStdInfoAttributes = 32;  // 32-bit file attribute bits

// --- $FILE_NAME value ---
inline constexpr size_t kFileNameParent = 0;          // 64-bit parent reference
inline constexpr size_t kFileNameAllocatedSize = 40;  // 64-bit
inline constexpr size_t kFileNameRealSize = 48;       // 64-bit
inline constexpr size_t kFileNameFlags = 56;          // 32-bit file attribute bits
inline constexpr size_t kFileNameLength = 64;         // 8-bit name length in UTF-16 units
inline constexpr size_t kFileNameSpace = 65;          // 8-bit name space
inline constexpr size_t kFileNameChars = 66;          // the name, UTF-16LE
inline constexpr uint8_t kNameSpaceDos = 2;

// File attribute bit of a compressed file.
inline constexpr uint32_t kFileAttributeCompressed = 0x800;

// Record numbers are the low 48 bits of a file reference; the top 16 are a sequence number.
inline constexpr int64_t RecordNumberOf(uint64_t reference) {
  return int64_t(reference & 0x0000FFFFFFFFFFFFull);
}

// The base record a record belongs to, or nothing for a base record. A base record has a
// base reference of 0; an extension record of the $MFT itself refers to record 0 with a
// non-zero sequence number, so the whole reference, not only its low 48 bits, tells.
inline std::optional<int64_t> BaseRecordOf(Bytes record) {
  const uint64_t reference = ReadLe<uint64_t>(record, kRecordBaseReference).value_or(0);
  if (reference == 0) return std::nullopt;
  return RecordNumberOf(reference);
}

inline bool HasFileSignature(Bytes record) {
  return record.size() >= 4 && record[0] == 'F' && record[1] == 'I' && record[2] == 'L' &&
         record[3] == 'E';
}

// One attribute met by the walk: its offset, type and the bytes it covers inside the record.
struct AttributeView {
  uint16_t offset = 0;
  uint32_t type = 0;
  Bytes bytes;  // from the attribute's first byte to its end as its length field says
  bool NonResident() const { return bytes[kAttrNonResident] != 0; }
};

// Walks the attributes of a record in record order. The walk stops cleanly at the end
// marker, and also at anything that would leave the record: a header that does not fit, a
// zero or too small length, an attribute running past the record's end, or an offset that
// wraps around the 16 bits it is kept in.
class AttributeWalk {
 public:
  explicit AttributeWalk(Bytes record) : record_(record) {
    if (!HasFileSignature(record)) return;
    const uint16_t first = ReadLeOr<uint16_t>(record, kRecordFirstAttribute);
    if (first >= kFirstAttributeLimit) return;
    offset_ = first;
    valid_ = true;
  }

  // Whether the record passed the signature and first-attribute tests.
  bool Valid() const { return valid_; }

  // The next attribute before the end marker, or nothing when the walk is over.
  std::optional<AttributeView> Next() {
    if (!valid_ || done_) return std::nullopt;
    const auto type = ReadLe<uint32_t>(record_, offset_);
    const auto length = ReadLe<uint32_t>(record_, offset_ + kAttrLength);
    if (!type || *type == kAttrEnd || !length) return Stop();
    const uint16_t step = uint16_t(*length);  // offsets advance by the low 16 bits
    if (step < kAttrMinimumHeader || !Fits(record_, offset_, step)) return Stop();
    AttributeView view{offset_, *type, record_.subspan(offset_, step)};
    if (uint32_t(offset_) + step > 0xFFFF) {
      done_ = true;  // the next offset would wrap around
    } else {
      offset_ = uint16_t(offset_ + step);
    }
    return view;
  }

 private:
  std::optional<AttributeView> Stop() {
    done_ = true;
    return std::nullopt;
  }

  Bytes record_;
  uint16_t offset_ = 0;
  bool valid_ = false;
  bool done_ = false;
};

// The value of a resident attribute at the fixed offset 24, limited to its value length
// and to the attribute's bytes.
inline Bytes ResidentValue(const AttributeView& a) {
  const uint32_t length = ReadLeOr<uint32_t>(a.bytes, kAttrValueLength);
  if (a.bytes.size() <= kAttrResidentValue) return {};
  const size_t room = a.bytes.size() - kAttrResidentValue;
  return a.bytes.subspan(kAttrResidentValue, length < room ? length : room);
}

}  // namespace quarvel
