// The catalogue: one TFileID per MFT record in use, in ascending record order once the
// enumeration has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NTFSQuery/RecordSummary.h"

namespace quarvel {

// Category bits of a catalogue entry.
inline constexpr uint8_t kCategoryFile = 1;
inline constexpr uint8_t kCategoryDirectory = 2;
inline constexpr uint8_t kCategoryMetadata = 4;

// PathParent values other than a catalogue position.
inline constexpr int32_t kPathFromRoot = -1;  // the path is the entry's own name
inline constexpr int32_t kPathOrphan = -2;    // the path is the orphan marker and the name

struct TFileID {
  int64_t RecordNumber = 0;
  int64_t BaseRecordNumber = 0;
  int64_t ParentRecordNumber = 0;
  // A backslash and the file name, or the placeholder of a record without a name. The
  // characters live in the catalogue's name store.
  std::u16string_view Name;
  uint8_t Category = 0;
  uint32_t Attributes = 0;
  int64_t DataSize = 0;
  int64_t GroupSize = 0;
  int32_t FragmentCount = 0;
  int32_t TotalFragments = 0;
  // Set by BuildPaths: the position of the entry whose path this entry's path continues,
  // or kPathFromRoot / kPathOrphan. The full path is TFileIDs::Path().
  int32_t PathParent = kPathFromRoot;
};

// Permutations of catalogue positions.
using TCardinalArray = std::vector<uint32_t>;
using TIntegerArray = std::vector<int32_t>;

// Marks the path of an entry whose chain of parents leaves the catalogue or runs in a circle.
inline constexpr char16_t kOrphanMarker[] = u"\\$### ORPHAN ###";

class TFileIDs {
 public:
  TFileIDs() = default;
  TFileIDs(TFileIDs&&) = default;
  TFileIDs& operator=(TFileIDs&&) = default;
  TFileIDs(const TFileIDs&) = delete;
  TFileIDs& operator=(const TFileIDs&) = delete;

  // The entries; Items.size() is the capacity, which grows by kGrowth entries at a time.
  std::vector<TFileID> Items;
  int32_t Count = 0;
  // Set when the enumeration already counted every entry's fragments from the record it
  // had fetched anyway; the fragment pass then reads no record again.
  bool FragmentsCounted = false;

  static constexpr size_t kGrowth = 1000;

  void Add(int64_t recordNumber, int64_t baseRecordNumber, std::u16string_view name,
           uint8_t category, RecordSummary summary);
  void Reverse();
  // Position of the entry with this record number, or -1. Needs ascending record order.
  int32_t FindRecord(int32_t recordNumber) const;
  // Links every entry to the entry its path continues, so that Path() can build it.
  void BuildPaths();

  // The full path of the entry at position i: the names of its ancestors below the root,
  // outermost first, and its own name; under the orphan marker when its chain of parents
  // leaves the catalogue or runs in a circle.
  std::u16string Path(int32_t i) const;
  // The same path, written into out (which is cleared first) to spare an allocation.
  void AppendPath(int32_t i, std::u16string& out) const;

  // Replaces the name of the entry at position i.
  void SetName(int32_t i, std::u16string_view name) { Items[size_t(i)].Name = Store(name); }

  TFileID& operator[](size_t i) { return Items[i]; }
  const TFileID& operator[](size_t i) const { return Items[i]; }

 private:
  // Copies name into the name store, which hands out stable views: names are packed into
  // large blocks instead of one heap string each.
  std::u16string_view Store(std::u16string_view name);

  static constexpr size_t kNameBlock = size_t(1) << 16;  // characters per block
  std::vector<std::unique_ptr<char16_t[]>> nameBlocks_;
  size_t nameUsed_ = 0;
  size_t nameCapacity_ = 0;
};

}  // namespace quarvel
