/*
 * Checks and undoes the update-sequence protection of one record in place. Example: a 1024-byte
 * record has 2 strides, so the array holds 3 words: the sequence number, then the saved last word
 * of each stride.
 */
#include "Platform/NtfsFixups.h"

#include "NTFSQuery/LittleEndian.h"
#include "NTFSQuery/RecordLayout.h"

namespace quarvel {

FixupResult ApplyFixups(std::span<uint8_t> record) {
  const Bytes bytes(record);
  if (record.size() < kFixupStride || record.size() % kFixupStride != 0)
    return FixupResult::kBadHeader;
  const uint16_t usaOffset = ReadLeOr<uint16_t>(bytes, kRecordUsaOffset);
  const uint16_t usaCount = ReadLeOr<uint16_t>(bytes, kRecordUsaCount);
  const size_t strides = record.size() / kFixupStride;
  // The array must sit inside the first stride, before its sequence number.
  if (usaCount != strides + 1 || (usaOffset & 1) != 0 || usaOffset < 8 ||
      size_t(usaOffset) + 2 * size_t(usaCount) > kFixupStride - 2)
    return FixupResult::kBadHeader;
  const uint16_t usn = ReadLeOr<uint16_t>(bytes, usaOffset);
  // Every stride is checked before any byte is written, so a kTorn result leaves the record as it
  // was read.
  for (size_t i = 0; i < strides; ++i) {
    const size_t end = (i + 1) * kFixupStride - 2;
    if (ReadLeOr<uint16_t>(bytes, end) != usn) return FixupResult::kTorn;
  }
  for (size_t i = 0; i < strides; ++i) {
    const size_t end = (i + 1) * kFixupStride - 2;
    const size_t saved = usaOffset + 2 * (i + 1);
    record[end] = record[saved];
    record[end + 1] = record[saved + 1];
  }
  return FixupResult::kApplied;
}

}  // namespace quarvel
