/*
 * Builds the export text: a quoted, semicolon-separated header line, then a quoted name and its
 * size per row, each line ending CR LF.
 */
#include "Presentation/ExportText.h"

namespace quarvel {

std::string ExportText(const std::array<std::string, 4>& headers,
                       const std::vector<ExportRow>& rows) {
  std::string text;
  size_t estimate = 64;
  // Five per row covers two quotes, the semicolon and CR LF.
  for (const ExportRow& row : rows) estimate += row.Name.size() + row.Size.size() + 5;
  text.reserve(estimate);
  for (size_t c = 0; c < headers.size(); ++c) {
    if (c > 0) text += ';';
    text += '"';
    text += headers[c];
    text += '"';
  }
  text += "\r\n";
  for (const ExportRow& row : rows) {
    text += '"';
    text += row.Name;
    text += "\";";
    text += row.Size;
    text += "\r\n";
  }
  return text;
}

}  // namespace quarvel
