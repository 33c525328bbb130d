#include "Presentation/GridRows.h"

#include <algorithm>

#include "Platform/TextEncoding.h"
#include "Presentation/SizeText.h"

namespace quarvel {

bool SkippedInGrid(const TFileID& entry) {
  return entry.Category == kCategoryDirectory || entry.RecordNumber == 5 ||
         entry.RecordNumber == 11;
}

std::vector<GridRow> FillGridRows(const TFileIDs& files, const TIntegerArray& order,
                                  int32_t topCount, const std::string& drivePrefix, char unit,
                                  const QLocale& locale) {
  std::vector<GridRow> rows(size_t(std::max(topCount, 0)));
  // Only the first min(count, topCount) positions are examined; an order that does not
  // belong to this catalogue (a different length) is never read beyond either end.
  const int64_t positions =
      std::min<int64_t>({int64_t(files.Count), int64_t(topCount), int64_t(order.size())});
  size_t row = 0;
  for (int64_t p = 0; p < positions; ++p) {
    const int32_t index = order[size_t(p)];
    if (index < 0 || index >= files.Count) continue;
    const TFileID& entry = files[size_t(index)];
    if (SkippedInGrid(entry)) continue;
    GridRow& cells = rows[row++];
    cells.Name = drivePrefix + PathText(files.Path(index));
    cells.Size = SizeText(entry.GroupSize, unit, locale);
    cells.Fragments = FragmentText(entry.TotalFragments, locale);
    cells.Compression = (entry.Attributes & 0x800) ? "C" : "";
    cells.CatalogueIndex = index;
  }
  return rows;
}

std::string PathText(const std::u16string& path) { return Utf16ToUtf8(path); }

}  // namespace quarvel
