// Which entries the grid shows, and the texts of their cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QLocale>

#include "NTFSQuery/FileIDs.h"
#include "Presentation/Orders.h"

namespace quarvel {

// The four cells of one data row: name (drive prefix and path), size, fragments, and "C" for
// a compressed file. An empty row has four empty texts and no catalogue index.
struct GridRow {
  std::string Name;
  std::string Size;
  std::string Fragments;
  std::string Compression;
  int32_t CatalogueIndex = -1;
};

// Whether the grid leaves this entry out: directories and the records 5 and 11.
bool SkippedInGrid(const TFileID& entry);

// The rows of a fill: exactly topCount rows; the first min(count, topCount) positions of the
// chosen order are examined, skipped entries use a position but no row, and the remaining
// rows are empty. drivePrefix is e.g. "C:".
std::vector<GridRow> FillGridRows(const TFileIDs& files, const TIntegerArray& order,
                                  int32_t topCount, const std::string& drivePrefix, char unit,
                                  const QLocale& locale);

// UTF-16 path to the 8-bit text of the grid (UTF-8 on Linux).
std::string PathText(const std::u16string& path);

}  // namespace quarvel
