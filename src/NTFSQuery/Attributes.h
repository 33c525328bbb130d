// The attribute inventory of one record and the decoded runs of one attribute.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvel {

struct TAttribute {
  bool Resident = false;
};

class TAttributes {
 public:
  std::vector<TAttribute> Items;  // capacity grows by kGrowth entries at a time
  int32_t Count = 0;

  static constexpr size_t kGrowth = 10;

  void Clear() {
    Count = 0;
    Items.clear();
  }
  void Add(bool resident) {
    ++Count;
    if (Items.size() < size_t(Count)) Items.resize(Items.size() + kGrowth);
    Items[Count - 1].Resident = resident;
  }
};

struct TDataRun {
  int64_t LCN = 0;
  uint64_t ClusterCount = 0;
  bool Sparse = false;
};

class TDataRuns {
 public:
  std::vector<TDataRun> Items;  // capacity grows by kGrowth runs at a time
  int32_t Count = 0;

  static constexpr size_t kGrowth = 10;

  void Clear() {
    Count = 0;
    Items.clear();
  }
  void Add(bool sparse, int64_t lcn, uint64_t clusterCount) {
    ++Count;
    if (Items.size() < size_t(Count)) Items.resize(Items.size() + kGrowth);
    Items[Count - 1] = TDataRun{lcn, clusterCount, sparse};
  }
};

}  // namespace quarvel
