// The catalogue: one TFileID per MFT record in use, in ascending record order once the
// enumeration has finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NTFSQuery/RecordSummary.h"

namespace quarvel {

// Category bits of a catalogue entry.
inline constexpr uint8_t kCategoryFile = 1;
inline constexpr uint8_t kCategoryDirectory = 2;
inline constexpr uint8_t kCategoryMetadata = 4;

struct TFileID {
  int64_t RecordNumber = 0;
  int64_t BaseRecordNumber = 0;
  int64_t ParentRecordNumber = 0;
  std::u16string Name;
  std::u16string Path;
  uint8_t Category = 0;
  uint32_t Attributes = 0;
  int64_t DataSize = 0;
  int64_t GroupSize = 0;
  int32_t FragmentCount = 0;
  int32_t TotalFragments = 0;
};

// Permutations of catalogue positions.
using TCardinalArray = std::vector<uint32_t>;
using TIntegerArray = std::vector<int32_t>;

// Marks the path of an entry whose chain of parents leaves the catalogue or runs in a circle.
inline constexpr char16_t kOrphanMarker[] = u"\\$### ORPHAN ###";

class TFileIDs {
 public:
  // The entries; Items.size() is the capacity, which grows by kGrowth entries at a time.
  std::vector<TFileID> Items;
  int32_t Count = 0;

  static constexpr size_t kGrowth = 1000;

  void Add(int64_t recordNumber, int64_t baseRecordNumber, const std::u16string& name,
           uint8_t category, RecordSummary summary);
  void Reverse();
  // Position of the entry with this record number, or -1. Needs ascending record order.
  int32_t FindRecord(int32_t recordNumber) const;
  // Sets Path of every entry from the names of its ancestors.
  void BuildPaths();

  TFileID& operator[](size_t i) { return Items[i]; }
  const TFileID& operator[](size_t i) const { return Items[i]; }
};

}  // namespace quarvel
