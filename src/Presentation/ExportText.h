// The export file: a header line naming the four columns, then one line of name and size per
// data row, every line ending in CR LF. Texts are written as they stand (no escaping).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quarvel {

struct ExportRow {
  std::string Name;
  std::string Size;
};

// "\"Name\";\"Size [B]\";\"Fragments\";\"Compression\"\r\n" and the row lines.
std::string ExportText(const std::array<std::string, 4>& headers,
                       const std::vector<ExportRow>& rows);

}  // namespace quarvel
