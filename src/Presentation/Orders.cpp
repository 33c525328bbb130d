#include "Presentation/Orders.h"

#include <cstring>
#include <memory>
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

int32_t CompareSizes(const TFileID& a, const TFileID& b) {
  if (a.GroupSize > b.GroupSize) return -1;
  if (a.GroupSize < b.GroupSize) return 1;
  return 0;
}

int32_t CompareFragments(const TFileID& a, const TFileID& b) {
  if (a.TotalFragments > b.TotalFragments) return -1;
  if (a.TotalFragments < b.TotalFragments) return 1;
  return CompareSizes(a, b);
}

}  // namespace

int32_t CompareBySize(const TFileIDs& files, const TIntegerArray& order, int32_t i, int32_t j) {
  return CompareSizes(files[size_t(order[size_t(i)])], files[size_t(order[size_t(j)])]);
}

int32_t CompareByFragments(const TFileIDs& files, const TIntegerArray& order, int32_t i,
                           int32_t j) {
  return CompareFragments(files[size_t(order[size_t(i)])], files[size_t(order[size_t(j)])]);
}

// The collation keys of all entries, one NUL-terminated key per entry, packed into large
// blocks so that a catalogue of millions of entries costs one pointer per entry plus the key
// bytes, with no allocation per entry and no copying when the store grows.
struct NameCollation::Keys {
  std::vector<const uint8_t*> key;  // per catalogue position
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  size_t used = 0;      // bytes used in the last block
  size_t capacity = 0;  // size of the last block

  static constexpr size_t kBlockSize = size_t(1) << 20;

  uint8_t* Reserve(size_t n) {
    if (blocks.empty() || used + n > capacity) {
      capacity = n > kBlockSize ? n : kBlockSize;
      blocks.push_back(std::make_unique<uint8_t[]>(capacity));
      used = 0;
    }
    return blocks.back().get() + used;
  }
};

namespace {

// Closes an ICU collator.
struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

std::unique_ptr<UCollator, CollatorCloser> OpenCollator(const QLocale& locale) {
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
  return std::unique_ptr<UCollator, CollatorCloser>(collator);
}

}  // namespace

NameCollation::NameCollation(const TFileIDs& files, const QLocale& locale) : keys_(new Keys) {
  const size_t count = size_t(files.Count < 0 ? 0 : files.Count);
  keys_->key.resize(count, nullptr);
  auto collator = OpenCollator(locale);
  std::vector<uint8_t> scratch(512);
  static const uint8_t kEmpty[1] = {0};
  for (size_t k = 0; k < count; ++k) {
    const std::u16string& path = files[k].Path;
    if (!collator) {
      keys_->key[k] = kEmpty;
      continue;
    }
    const UChar* text = reinterpret_cast<const UChar*>(path.data());
    const int32_t length = int32_t(path.size());
    int32_t n =
        ucol_getSortKey(collator.get(), text, length, scratch.data(), int32_t(scratch.size()));
    if (n > int32_t(scratch.size())) {
      scratch.resize(size_t(n));
      n = ucol_getSortKey(collator.get(), text, length, scratch.data(), int32_t(scratch.size()));
    }
    if (n <= 0) {
      keys_->key[k] = kEmpty;
      continue;
    }
    uint8_t* to = keys_->Reserve(size_t(n));
    std::memcpy(to, scratch.data(), size_t(n));
    keys_->used += size_t(n);
    keys_->key[k] = to;
  }
}

NameCollation::~NameCollation() {
  delete keys_;
}

int32_t NameCollation::Compare(const TIntegerArray& order, int32_t i, int32_t j) const {
  const char* a = reinterpret_cast<const char*>(keys_->key[size_t(order[size_t(i)])]);
  const char* b = reinterpret_cast<const char*>(keys_->key[size_t(order[size_t(j)])]);
  // ICU sort keys compare as unsigned byte strings ending in a NUL.
  const int c = std::strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

CatalogueOrders BuildOrders(const TFileIDs& files, const QLocale& locale) {
  CatalogueOrders orders;
  orders.Source = &files;
  const size_t count = size_t(files.Count < 0 ? 0 : files.Count);
  {
    const NameCollation names(files, locale);
    TIntegerArray& order = orders.NameOrder;
    SortPermutation(order, count, [&](int64_t i, int64_t j) {
      return names.Compare(order, int32_t(i), int32_t(j));
    });
  }
  {
    TIntegerArray& order = orders.SizeOrder;
    SortPermutation(order, count, [&](int64_t i, int64_t j) {
      return CompareSizes(files[size_t(order[size_t(i)])], files[size_t(order[size_t(j)])]);
    });
  }
  {
    TIntegerArray& order = orders.FragmentOrder;
    SortPermutation(order, count, [&](int64_t i, int64_t j) {
      return CompareFragments(files[size_t(order[size_t(i)])], files[size_t(order[size_t(j)])]);
    });
  }
  return orders;
}

}  // namespace quarvel
