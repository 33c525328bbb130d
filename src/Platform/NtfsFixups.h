// Update-sequence fixups of multi-sector NTFS structures (file records, index blocks). The
// last two bytes of every 512-byte stride hold the update sequence number on disk; the real
// bytes are kept in the update sequence array and put back here.
#pragma once

#include <cstdint>
#include <span>

namespace quarvel {

// Fixups always work on 512-byte strides, whatever the sector size.
inline constexpr uint32_t kFixupStride = 512;

enum class FixupResult {
  kApplied,    // every stride carried the sequence number; the real bytes are back
  kBadHeader,  // the update sequence array does not fit the record
  kTorn,       // a stride does not end in the sequence number: a torn or damaged write
};

// Applies the fixups of one record in place. On kTorn or kBadHeader the record may have been
// partly changed and must not be used.
FixupResult ApplyFixups(std::span<uint8_t> record);

}  // namespace quarvel
