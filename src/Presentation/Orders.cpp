#include "Presentation/Orders.h"

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include "NTFSQuery/IndexSort.h"
#include "Presentation/SizeText.h"

namespace quarvel {

void SortIndex(TIntegerArray& order, int32_t count, const PositionCompare& compare) {
  SortPermutation(order, size_t(count < 0 ? 0 : count),
                  [&](int64_t i, int64_t j) { return compare(int32_t(i), int32_t(j)); });
}

namespace {

template <typename T>
int32_t Descending(T a, T b) {
  return a > b ? -1 : (a < b ? 1 : 0);
}

int32_t CompareFragments(const TFileID& a, const TFileID& b) {
  const int32_t byFragments = Descending(a.TotalFragments, b.TotalFragments);
  return byFragments != 0 ? byFragments : Descending(a.GroupSize, b.GroupSize);
}

}  // namespace

int32_t CompareBySize(const TFileIDs& files, const TIntegerArray& order, int32_t i, int32_t j) {
  return Descending(files[size_t(order[size_t(i)])].GroupSize,
                    files[size_t(order[size_t(j)])].GroupSize);
}

int32_t CompareByFragments(const TFileIDs& files, const TIntegerArray& order, int32_t i,
                           int32_t j) {
  return CompareFragments(files[size_t(order[size_t(i)])], files[size_t(order[size_t(j)])]);
}

// The collation keys of all entries, one NUL-terminated key per entry, packed into large
// blocks so that a catalogue of millions of entries costs one pointer per entry plus the key
// bytes, with no allocation per entry and no copying when a store grows.
struct KeyStore {
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  size_t used = 0;      // bytes used in the last block
  size_t capacity = 0;  // size of the last block

  static constexpr size_t kBlockSize = size_t(1) << 20;

  // Stores the key of catalogue position `position` (n bytes, the last one 0), preceded by
  // the position itself, so that a key pointer alone tells whose key it is.
  const uint8_t* Add(const uint8_t* key, size_t n, int32_t position) {
    const size_t need = sizeof position + n;
    if (blocks.empty() || used + need > capacity) {
      capacity = need > kBlockSize ? need : kBlockSize;
      blocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(capacity));
      used = 0;
    }
    uint8_t* to = blocks.back().get() + used;
    std::memcpy(to, &position, sizeof position);
    std::memcpy(to + sizeof position, key, n);
    used += need;
    return to + sizeof position;
  }
};

struct NameCollation::Keys {
  std::vector<const uint8_t*> key;  // per catalogue position
  std::vector<KeyStore> stores;     // one per worker
};

namespace {

// Closes an ICU collator.
struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

Collator OpenCollator(const QLocale& locale) {
  // The collation of the locale the rest of the texts follow (English for the C locale,
  // whose ICU form would order capitals before all small letters).
  const std::string name = DisplayLocale(locale).name().toStdString();
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(name.c_str(), &status);
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator = ucol_open("", &status);  // the root collation
    if (U_FAILURE(status)) collator = nullptr;
  }
  // Secondary strength: letters and accents count, letter case does not.
  if (collator) ucol_setStrength(collator, UCOL_SECONDARY);
  return Collator(collator);
}

const uint8_t kEmptyKey[1] = {0};

// The catalogue position stored in front of a key.
int32_t PositionOfKey(const uint8_t* key) {
  int32_t position;
  std::memcpy(&position, key - sizeof position, sizeof position);
  return position;
}

// Computes the keys of the positions [begin, end) into key[], storing their bytes in store.
void ComputeKeys(const TFileIDs& files, const UCollator* prototype, size_t begin, size_t end,
                 std::vector<const uint8_t*>& key, KeyStore& store) {
  // A collator must not be used by two threads at once: each worker clones its own.
  UErrorCode status = U_ZERO_ERROR;
  Collator collator(prototype ? ucol_clone(prototype, &status) : nullptr);
  if (U_FAILURE(status)) collator.reset();
  std::u16string path;
  std::vector<uint8_t> scratch(512);
  for (size_t k = begin; k < end; ++k) {
    if (!collator) {
      key[k] = store.Add(kEmptyKey, 1, int32_t(k));
      continue;
    }
    files.AppendPath(int32_t(k), path);
    const UChar* text = reinterpret_cast<const UChar*>(path.data());
    const int32_t length = int32_t(path.size());
    int32_t n =
        ucol_getSortKey(collator.get(), text, length, scratch.data(), int32_t(scratch.size()));
    if (n > int32_t(scratch.size())) {
      scratch.resize(size_t(n));
      n = ucol_getSortKey(collator.get(), text, length, scratch.data(), int32_t(scratch.size()));
    }
    key[k] = n > 0 ? store.Add(scratch.data(), size_t(n), int32_t(k))
                   : store.Add(kEmptyKey, 1, int32_t(k));
  }
}

// Catalogues smaller than this compute their keys on the calling thread alone.
constexpr size_t kParallelKeysFrom = 20000;

}  // namespace

NameCollation::NameCollation(const TFileIDs& files, const QLocale& locale)
    : keys_(std::make_unique<Keys>()) {
  const size_t count = size_t(files.Count < 0 ? 0 : files.Count);
  keys_->key.resize(count, kEmptyKey);
  const Collator collator = OpenCollator(locale);
  // The keys are independent of one another, so the two halves of the catalogue are keyed
  // at the same time; the result does not depend on how the work is split.
  const size_t workers =
      count >= kParallelKeysFrom && std::thread::hardware_concurrency() > 1 ? 2 : 1;
  keys_->stores.resize(workers);
  const size_t half = count / workers;
  std::thread second;
  if (workers == 2) {
    second = std::thread(ComputeKeys, std::cref(files), collator.get(), half, count,
                         std::ref(keys_->key), std::ref(keys_->stores[1]));
  }
  ComputeKeys(files, collator.get(), 0, workers == 2 ? half : count, keys_->key, keys_->stores[0]);
  if (second.joinable()) second.join();
}

NameCollation::~NameCollation() = default;

const uint8_t* NameCollation::Key(size_t k) const {
  return keys_->key[k];
}

void NameCollation::ReleasePositions() {
  std::vector<const uint8_t*>().swap(keys_->key);
}

int32_t NameCollation::Compare(const TIntegerArray& order, int32_t i, int32_t j) const {
  const char* a = reinterpret_cast<const char*>(keys_->key[size_t(order[size_t(i)])]);
  const char* b = reinterpret_cast<const char*>(keys_->key[size_t(order[size_t(j)])]);
  // ICU sort keys compare as unsigned byte strings ending in a NUL.
  const int c = std::strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

struct NameElement {
  uint64_t prefix;     // the key's first 8 bytes, big-endian, so integers compare like bytes
  const uint8_t* key;  // the whole key, with its catalogue position in front of it
};

struct SizeElement {
  int64_t size;
  int32_t index;
};

struct FragmentElement {
  int64_t size;
  int32_t fragments;
  int32_t index;
};

int32_t PositionOf(const NameElement& e) {
  return PositionOfKey(e.key);
}
int32_t PositionOf(const SizeElement& e) {
  return e.index;
}
int32_t PositionOf(const FragmentElement& e) {
  return e.index;
}

// Sorts keyed elements (each telling its catalogue position, PositionOf) with the index
// quicksort and writes the positions to order. The elements carry what the comparison
// reads, so the sort touches one compact array; it makes the same comparisons with the
// same outcomes as comparing catalogue entries through the permutation, and so yields the
// same permutation.
template <typename Element, typename Compare>
void SortKeyed(std::vector<Element>& keyed, TIntegerArray& order, Compare compare) {
  if (keyed.size() >= 2) {
    IndexQuickSort(keyed, 0, int64_t(keyed.size()) - 1,
                   [&](int64_t a, int64_t b) { return compare(keyed[a], keyed[b]); });
  }
  order.resize(keyed.size());
  for (size_t k = 0; k < keyed.size(); ++k) order[k] = PositionOf(keyed[k]);
}

int32_t CompareNames(const NameElement& a, const NameElement& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  // Equal prefixes: a key that ends inside them (last prefix byte 0) ends in both.
  if ((a.prefix & 0xFF) == 0) return 0;
  const int c = std::strcmp(reinterpret_cast<const char*>(a.key + 8),
                            reinterpret_cast<const char*>(b.key + 8));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

uint64_t KeyPrefix(const uint8_t* key) {
  uint64_t prefix = 0;
  bool ended = false;
  for (int i = 0; i < 8; ++i) {
    const uint8_t byte = ended ? 0 : key[i];
    ended = ended || byte == 0;
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

}  // namespace

CatalogueOrders BuildOrders(const TFileIDs& files, const QLocale& locale) {
  CatalogueOrders orders;
  orders.Source = &files;
  const size_t count = size_t(files.Count < 0 ? 0 : files.Count);
  {
    std::vector<NameElement> keyed(count);
    {
      NameCollation names(files, locale);
      for (size_t k = 0; k < count; ++k) keyed[k] = {KeyPrefix(names.Key(k)), names.Key(k)};
      names.ReleasePositions();  // the elements carry all the sort needs
      SortKeyed(keyed, orders.NameOrder, CompareNames);
    }
  }
  {
    std::vector<SizeElement> keyed(count);
    for (size_t k = 0; k < count; ++k) keyed[k] = {files[k].GroupSize, int32_t(k)};
    SortKeyed(keyed, orders.SizeOrder, [](const SizeElement& a, const SizeElement& b) {
      return Descending(a.size, b.size);
    });
  }
  {
    std::vector<FragmentElement> keyed(count);
    for (size_t k = 0; k < count; ++k) {
      keyed[k] = {files[k].GroupSize, files[k].TotalFragments, int32_t(k)};
    }
    SortKeyed(keyed, orders.FragmentOrder, [](const FragmentElement& a, const FragmentElement& b) {
      const int32_t byFragments = Descending(a.fragments, b.fragments);
      return byFragments != 0 ? byFragments : Descending(a.size, b.size);
    });
  }
  return orders;
}

}  // namespace quarvel
