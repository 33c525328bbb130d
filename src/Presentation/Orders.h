// The three orders of the catalogue shown in the grid: by path, by size, by fragments.
// Each is a permutation of catalogue positions built once per scan with the index quicksort.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QLocale>

#include "NTFSQuery/FileIDs.h"
#include "Presentation/SizeText.h"

namespace quarvel {

struct CatalogueOrders {
  TIntegerArray NameOrder;
  TIntegerArray SizeOrder;
  TIntegerArray FragmentOrder;
  // The catalogue the orders were built from; an order is only ever read with it.
  const TFileIDs* Source = nullptr;
};

// Sort column numbers.
inline constexpr int32_t kOrderByName = 0;
inline constexpr int32_t kOrderBySize = 1;
inline constexpr int32_t kOrderByFragments = 2;

// compare(i, j) compares the entries whose indices stand at positions i and j of the
// permutation under construction (negative: i first).
using PositionCompare = std::function<int32_t(int32_t, int32_t)>;

// Builds order as 0..count-1 sorted with compare.
void SortIndex(TIntegerArray& order, int32_t count, const PositionCompare& compare);

// The comparisons, reading the permutation they belong to.
int32_t CompareBySize(const TFileIDs& files, const TIntegerArray& order, int32_t i, int32_t j);
int32_t CompareByFragments(const TFileIDs& files, const TIntegerArray& order, int32_t i, int32_t j);

// Name order: case-insensitive, locale-aware comparison of the paths, through sort keys
// computed once per entry, in the collation of locale.
class NameCollation {
 public:
  explicit NameCollation(const TFileIDs& files, const QLocale& locale = DisplayLocale());
  ~NameCollation();
  NameCollation(const NameCollation&) = delete;
  NameCollation& operator=(const NameCollation&) = delete;
  int32_t Compare(const TIntegerArray& order, int32_t i, int32_t j) const;
  // The sort key of catalogue position k: bytes that compare like the paths, ending in 0.
  const uint8_t* Key(size_t k) const;
  // Frees the table from positions to keys (the keys stay); Key and Compare are unusable
  // afterwards.
  void ReleasePositions();

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

// Builds the three orders of a scanned catalogue (name, size, fragments, in this order).
CatalogueOrders BuildOrders(const TFileIDs& files, const QLocale& locale = DisplayLocale());

}  // namespace quarvel
