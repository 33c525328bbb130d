// Decoding of the run list (mapping pairs) of a non-resident attribute into extents.
#pragma once

#include <cstdint>
#include <vector>

#include "NTFSQuery/LittleEndian.h"

namespace quarvel {

// One run: count clusters from virtual cluster vcn, stored at logical cluster lcn
// (lcn is meaningless for a sparse run).
struct NtfsExtent {
  uint64_t vcn = 0;
  uint64_t lcn = 0;
  uint64_t count = 0;
  bool sparse = false;
};

// Appends the runs of a mapping-pairs array that starts at virtual cluster firstVcn. Every
// stored run must lie inside the volume (totalClusters). Returns false on a malformed list:
// a field wider than 8 bytes, a zero length, a cluster number outside the volume, an overflow,
// or a list that runs past its bytes without its end marker.
bool DecodeRunList(Bytes runs, uint64_t firstVcn, uint64_t totalClusters,
                   std::vector<NtfsExtent>& out);

}  // namespace quarvel
