// The listings quarvel-cli writes: the export text of the grid, CSV and JSON of the listed
// files, and CSV and JSON of the whole catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QLocale>

#include "NTFSQuery/FileIDs.h"
#include "Presentation/GridRows.h"

namespace quarvel::cli {

// A CSV field (RFC 4180): quoted, with quotes doubled, when it holds a comma, a quote, CR or
// LF; as it stands otherwise.
std::string CsvField(std::string_view text);

// A JSON string literal of UTF-8 text: quotes, backslashes and control characters escaped,
// every character beyond ASCII written as \uXXXX (surrogate pairs above U+FFFF), bytes that
// are not UTF-8 as \ufffd. The output is plain ASCII.
std::string JsonString(std::string_view utf8);

// Exactly the text the window's export writes for these grid rows.
std::string GridExportText(const std::vector<GridRow>& rows, char unit);

// The rows that list a file (empty rows left out), as CSV with the header
// path,size,fragments,compressed,record and CR LF line ends.
std::string ListedFilesCsv(const TFileIDs& files, const std::vector<GridRow>& rows);
// The same rows as a JSON array of {path, size, fragments, compressed, record}.
std::string ListedFilesJson(const TFileIDs& files, const std::vector<GridRow>& rows);

// Every catalogue entry in catalogue order, with record, base, parent, category, attributes,
// dataSize, groupSize, fragmentCount, totalFragments and path (drive prefix and path).
// The writers hand the text over in pieces to keep memory flat on large catalogues.
template <typename Sink>
void WriteCatalogueCsv(const TFileIDs& files, const std::string& drivePrefix, Sink&& sink);
template <typename Sink>
void WriteCatalogueJson(const TFileIDs& files, const std::string& drivePrefix, Sink&& sink);

// One line of the catalogue listings (exposed for the templates above).
std::string CatalogueCsvLine(const TFileIDs& files, int32_t k, const std::string& drivePrefix);
std::string CatalogueJsonObject(const TFileIDs& files, int32_t k, const std::string& drivePrefix);

inline constexpr std::string_view kCatalogueCsvHeader =
    "record,base,parent,category,attributes,dataSize,groupSize,fragmentCount,totalFragments,"
    "path\r\n";

template <typename Sink>
void WriteCatalogueCsv(const TFileIDs& files, const std::string& drivePrefix, Sink&& sink) {
  std::string chunk(kCatalogueCsvHeader);
  for (int32_t k = 0; k < files.Count; ++k) {
    chunk += CatalogueCsvLine(files, k, drivePrefix);
    if (chunk.size() >= (size_t(1) << 16)) sink(std::exchange(chunk, std::string()));
  }
  sink(chunk);
}

template <typename Sink>
void WriteCatalogueJson(const TFileIDs& files, const std::string& drivePrefix, Sink&& sink) {
  std::string chunk = files.Count > 0 ? "[\n" : "[";
  for (int32_t k = 0; k < files.Count; ++k) {
    chunk += "  ";
    chunk += CatalogueJsonObject(files, k, drivePrefix);
    chunk += k + 1 < files.Count ? ",\n" : "\n";
    if (chunk.size() >= (size_t(1) << 16)) sink(std::exchange(chunk, std::string()));
  }
  chunk += "]\n";
  sink(chunk);
}

}  // namespace quarvel::cli
