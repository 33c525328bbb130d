// The index quicksort that builds every ordering of the catalogue: it sorts a permutation
// of positions in place and moves only the permutation's elements, never the entries.
//
// compare(a, b) compares the elements that stand at permutation positions a and b and is
// always called with the pivot's position as b. The procedure is not stable; ties end
// exactly where this partition scheme leaves them, which callers may rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quarvel {

template <typename Permutation, typename Compare>
void IndexQuickSort(Permutation& perm, int64_t left, int64_t right, Compare&& compare) {
  // Recurse on the smaller side and loop on the larger so that the stack stays
  // logarithmic even on adversarial input; the visiting order of the two sides is the
  // same as the plain recursion's, so the resulting permutation is too.
  struct Range {
    int64_t l, r;
  };
  std::vector<Range> pending;
  pending.push_back({left, right});
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    const int64_t l = range.l;
    const int64_t r = range.r;
    int64_t p = l + (r - l) / 2;
    int64_t i = l;
    int64_t j = r;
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
    // The left part is sorted before the right part, as in the recursive formulation;
    // the two parts are disjoint, so their order of processing cannot change the result.
    if (p + 1 < r) pending.push_back({p + 1, r});
    if (l + 1 < p) pending.push_back({l, p - 1});
  }
}

// Fills perm with 0 .. count-1 and sorts it with compare.
template <typename Permutation, typename Compare>
void SortPermutation(Permutation& perm, std::size_t count, Compare&& compare) {
  perm.resize(count);
  for (std::size_t k = 0; k < count; ++k) perm[k] = typename Permutation::value_type(k);
  if (count >= 2) IndexQuickSort(perm, 0, int64_t(count) - 1, compare);
}

}  // namespace quarvel
