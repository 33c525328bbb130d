// The catalogue: adding entries, reversing, finding by record number, building paths.
#include "NTFSQuery/FileIDs.h"

#include <utility>

namespace quarvel {

void TFileIDs::Add(int64_t recordNumber, int64_t baseRecordNumber, const std::u16string& name,
                   uint8_t category, RecordSummary summary) {
  ++Count;
  if (Items.size() < size_t(Count)) Items.resize(Items.size() + kGrowth);
  TFileID& e = Items[Count - 1];
  e.RecordNumber = recordNumber;
  e.BaseRecordNumber = baseRecordNumber;
  e.Name = name;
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
  // Each path is its parent's path followed by its own name. A directory's path is built
  // once and reused by all its children, which gives the same paths as walking every
  // entry's chain of parents afresh, without repeating the walks. A parent that is not in
  // the catalogue, or a chain that runs in a circle, ends under the orphan marker.
  enum : uint8_t { kPending, kWalking, kDone };
  std::vector<uint8_t> state(size_t(Count), kPending);
  std::vector<int32_t> chain;
  for (int32_t start = 0; start < Count; ++start) {
    if (state[start] == kDone) continue;
    chain.clear();
    int32_t at = start;
    int32_t cycleFrom = -1;  // index into chain where a circle begins
    const std::u16string* prefix = nullptr;
    bool orphan = false;
    while (true) {
      if (state[at] == kDone) {
        prefix = &Items[at].Path;
        break;
      }
      if (state[at] == kWalking) {
        for (size_t k = 0; k < chain.size(); ++k) {
          if (chain[k] == at) cycleFrom = int32_t(k);
        }
        break;
      }
      state[at] = kWalking;
      chain.push_back(at);
      if (Items[at].ParentRecordNumber == 5) break;
      const int32_t parent = FindRecord(int32_t(Items[at].ParentRecordNumber));
      if (parent < 0) {
        orphan = true;
        break;
      }
      at = parent;
    }
    // Resolve the chain from its outermost member inwards.
    for (int32_t k = int32_t(chain.size()) - 1; k >= 0; --k) {
      TFileID& e = Items[chain[k]];
      const bool outermost = k == int32_t(chain.size()) - 1;
      if (cycleFrom >= 0 && k >= cycleFrom) {
        e.Path = kOrphanMarker + e.Name;
      } else if (outermost && prefix) {
        e.Path = *prefix + e.Name;
      } else if (outermost) {
        e.Path = orphan ? kOrphanMarker + e.Name : e.Name;
      } else {
        e.Path = Items[chain[k + 1]].Path + e.Name;
      }
      state[chain[k]] = kDone;
    }
  }
}

}  // namespace quarvel
