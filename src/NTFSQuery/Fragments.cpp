// The fragment and size analysis: fragments per record, then per file.
#include "NTFSQuery/IndexSort.h"
#include "NTFSQuery/NTFSVolume.h"

namespace quarvel {

void TNTFSVolume::CountClusters(TFileIDs& files) {
  if (!OpenVolume()) return;
  for (int32_t i = 0; i < files.Count; ++i) {
    TFileID& e = files.Items[i];
    e.FragmentCount = CountRecordFragments(e.RecordNumber);
  }
  CloseVolume();
}

void TNTFSVolume::CountFragments(TFileIDs& files, Application& application) {
  // The counting and the progress sweep are one walk over the catalogue: every entry is
  // counted (one fetch per record, all its run lists decoded from it; nothing to fetch when
  // the enumeration counted them already) and then Progress moves on and pending messages
  // run. Progress starts at 0 and ends at exactly 100, as a separate progress sweep after a
  // silent counting sweep would show it, but the window stays alive during the real work.
  Progress = 0;
  const bool counted = files.FragmentsCounted;
  if (counted || OpenVolume()) {
    const int32_t n = files.Count;
    for (int32_t i = 0; i < n; ++i) {
      TFileID& e = files.Items[i];
      if (!counted) e.FragmentCount = CountRecordFragments(e.RecordNumber);
      Progress = n > 1 ? double(i) * 100.0 / double(n - 1) : 100.0;
      application.ProcessMessages();
    }
    if (!counted) CloseVolume();
  }

  TCardinalArray order;
  SortByBaseRecord(files, order);
  // Each run of equal base record numbers is one file; its first entry in this order gets
  // the largest data size and the sum of the fragments.
  for (size_t s = 0; s < order.size();) {
    TFileID& head = files.Items[order[s]];
    head.GroupSize = head.DataSize;
    int32_t sum = head.FragmentCount;
    size_t k = s + 1;
    for (; k < order.size(); ++k) {
      const TFileID& e = files.Items[order[k]];
      if (e.BaseRecordNumber != head.BaseRecordNumber) break;
      sum += e.FragmentCount;
      if (head.GroupSize < e.DataSize) head.GroupSize = e.DataSize;
    }
    head.TotalFragments = sum;
    s = k;
  }
}

void TNTFSVolume::SortByBaseRecord(const TFileIDs& files, TCardinalArray& order) const {
  SortPermutation(order, size_t(files.Count), [&](int64_t a, int64_t b) {
    const int64_t x = files.Items[order[a]].BaseRecordNumber;
    const int64_t y = files.Items[order[b]].BaseRecordNumber;
    return x < y ? -1 : (x > y ? 1 : 0);
  });
}

}  // namespace quarvel
