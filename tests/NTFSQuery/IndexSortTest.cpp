// The index quicksort against a plain transcription of its partition procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "NTFSQuery/IndexSort.h"

namespace quarvel {
namespace {

// The partition procedure as it reads: pivot in the middle, scans towards the pivot,
// exchanges that move the pivot, then the left part and the right part.
void PlainPartition(std::vector<int>& perm, const std::vector<int>& keys, int64_t l, int64_t r) {
  auto compare = [&](int64_t a, int64_t b) {
    return keys[perm[a]] < keys[perm[b]] ? -1 : (keys[perm[a]] > keys[perm[b]] ? 1 : 0);
  };
  int64_t p = l + (r - l) / 2, i = l, j = r;
  bool swapped;
  do {
    swapped = false;
    while (i < p && compare(i, p) <= 0) ++i;
    while (j > p && compare(j, p) >= 0) --j;
    if (i != j) {
      std::swap(perm[i], perm[j]);
      swapped = true;
      if (p == i) {
        p = j;
        ++i;
      } else if (p == j) {
        p = i;
        --j;
      }
    }
  } while (swapped);
  if (l + 1 < p) PlainPartition(perm, keys, l, p - 1);
  if (p + 1 < r) PlainPartition(perm, keys, p + 1, r);
}

TEST(IndexQuickSort, SamePermutationAsThePlainProcedure) {
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + int(random() % 400);
    const int distinct = 1 + int(random() % 6);  // few values: long runs of ties
    std::vector<int> keys(static_cast<size_t>(n));
    for (int& k : keys) k = int(random() % unsigned(distinct));
    if (round % 3 == 0) std::sort(keys.begin(), keys.end());  // runs side by side

    std::vector<int> expected(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) expected[size_t(k)] = k;
    if (n >= 2) PlainPartition(expected, keys, 0, n - 1);

    std::vector<int> perm;
    SortPermutation(perm, size_t(n), [&](int64_t a, int64_t b) {
      return keys[perm[a]] < keys[perm[b]] ? -1 : (keys[perm[a]] > keys[perm[b]] ? 1 : 0);
    });
    ASSERT_EQ(perm, expected) << "round " << round << ", " << n << " elements";
  }
}

}  // namespace
}  // namespace quarvel
