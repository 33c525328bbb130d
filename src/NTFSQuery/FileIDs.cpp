// The catalogue: adding entries, reversing, finding by record number, building paths.
#include "NTFSQuery/FileIDs.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quarvel {

std::u16string_view TFileIDs::Store(std::u16string_view name) {
  if (name.empty()) return {};
  if (nameBlocks_.empty() || nameUsed_ + name.size() > nameCapacity_) {
    nameCapacity_ = std::max(kNameBlock, name.size());
    nameBlocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(nameCapacity_));
    nameUsed_ = 0;
  }
  char16_t* to = nameBlocks_.back().get() + nameUsed_;
  std::memcpy(to, name.data(), name.size() * sizeof(char16_t));
  nameUsed_ += name.size();
  return {to, name.size()};
}

void TFileIDs::Add(int64_t recordNumber, int64_t baseRecordNumber, std::u16string_view name,
                   uint8_t category, RecordSummary summary) {
  ++Count;
  if (Items.size() < size_t(Count)) Items.resize(Items.size() + kGrowth);
  TFileID& e = Items[Count - 1];
  e.RecordNumber = recordNumber;
  e.BaseRecordNumber = baseRecordNumber;
  e.Name = Store(name);
  e.Category = category;
  e.ParentRecordNumber = summary.ParentRecordNumber;
  e.Attributes = summary.Attributes;
  e.DataSize = summary.DataSize;
}

void TFileIDs::Reverse() {
  for (int32_t i = 0; i < Count / 2; ++i) std::swap(Items[i], Items[Count - 1 - i]);
}

int32_t TFileIDs::FindRecord(int32_t recordNumber) const {
  if (Count <= 0) return -1;
  const int64_t key = recordNumber;  // widened with its sign
  int32_t lo = 0;
  int32_t hi = Count - 1;
  if (Items[hi].RecordNumber == key) return hi;
  while (hi >= lo) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (Items[mid].RecordNumber < key) {
      lo = mid + 1;
    } else if (Items[mid].RecordNumber == key) {
      return mid;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

void TFileIDs::BuildPaths() {
  // A path is its parent's path followed by its own name. Each entry is linked to its
  // parent's position once (one search per entry, not one per level of every path); the
  // paths are put together from these links when they are needed. A parent that is not in
  // the catalogue, or a chain of parents that runs in a circle, ends under the orphan
  // marker, so every chain of links ends.
  for (int32_t i = 0; i < Count; ++i) {
    TFileID& e = Items[i];
    if (e.ParentRecordNumber == 5) {
      e.PathParent = kPathFromRoot;
    } else {
      const int32_t parent = FindRecord(int32_t(e.ParentRecordNumber));
      e.PathParent = parent < 0 ? kPathOrphan : parent;
    }
  }
  enum : uint8_t { kPending, kWalking, kDone };
  std::vector<uint8_t> state(size_t(Count), kPending);
  std::vector<int32_t> chain;
  for (int32_t start = 0; start < Count; ++start) {
    chain.clear();
    int32_t at = start;
    while (at >= 0 && state[at] == kPending) {
      state[at] = kWalking;
      chain.push_back(at);
      at = Items[at].PathParent;
    }
    if (at >= 0 && state[at] == kWalking) {
      // The chain came back to one of its own members: every member of the circle becomes
      // an orphan, and the entries that lead into the circle keep their links.
      for (auto it = std::find(chain.begin(), chain.end(), at); it != chain.end(); ++it)
        Items[*it].PathParent = kPathOrphan;
    }
    for (int32_t k : chain) state[k] = kDone;
  }
}

void TFileIDs::AppendPath(int32_t i, std::u16string& out) const {
  out.clear();
  // Collect the chain from the entry outwards (links always end, see BuildPaths; the
  // bound only guards entries whose links were never built).
  size_t length = 0;
  int32_t at = i;
  int32_t steps = 0;
  int32_t outermost = i;
  while (at >= 0 && steps++ <= Count) {
    outermost = at;
    length += Items[at].Name.size();
    at = Items[at].PathParent;
  }
  const bool orphan = at == kPathOrphan;
  const std::u16string_view marker = kOrphanMarker;
  out.resize(length + (orphan ? marker.size() : 0));
  // Fill from the end: the entry's own name last.
  size_t end = out.size();
  at = i;
  while (true) {
    const std::u16string_view name = Items[at].Name;
    end -= name.size();
    std::copy(name.begin(), name.end(), out.begin() + std::ptrdiff_t(end));
    if (at == outermost) break;
    at = Items[at].PathParent;
  }
  if (orphan) std::copy(marker.begin(), marker.end(), out.begin());
}

std::u16string TFileIDs::Path(int32_t i) const {
  std::u16string out;
  AppendPath(i, out);
  return out;
}

}  // namespace quarvel
