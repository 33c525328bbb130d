#include "cli/CliOutput.h"

#include <cstdio>

#include "Presentation/ExportText.h"
#include "Presentation/SizeText.h"

namespace quarvel::cli {

std::string CsvField(std::string_view text) {
  // Fields without a comma, quote, CR or LF pass unchanged; otherwise a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

void AppendEscape(std::string& out, uint32_t unit) {
  char buffer[8];
  // Callers pass values up to 0xFFFF only, so the text is always six characters and fits the
  // buffer with its terminator.
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(unit));
  out += buffer;
}

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i, or returns
// U+FFFD and advances one byte for a malformed sequence.
uint32_t DecodeUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t b0 = byte(i);
  int length = 0;
  uint32_t c = 0;
  uint32_t minimum = 0;
  // C0 and C1 are left out because they could only start overlong two-byte forms, and F5 and above
  // because they would exceed U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut short by the end of the text yields one U+FFFD; only the lead byte is consumed,
  // so the bytes after it are examined again.
  if (i + size_t(length) > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const uint8_t b = byte(i + size_t(k));
    // A byte that is not 10xxxxxx ends the sequence; it is not consumed, so it starts the next
    // decode.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, below the 0x800 minimum, so it is rejected as overlong; ED A0
  // 80 gives 0xD800, a surrogate, also rejected.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += size_t(length);
  return c;
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t b = uint8_t(utf8[i]);
    if (b < 0x80) {
      ++i;
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (b < 0x20)
            AppendEscape(out, b);
          else
            out += char(b);
      }
      continue;
    }
    const uint32_t c = DecodeUtf8(utf8, i);
    if (c >= 0x10000) {
      AppendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
      AppendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      AppendEscape(out, c);
    }
  }
  out += '"';
  return out;
}

// Each row contributes only its Name and Size; the size column's header depends on unit.
std::string GridExportText(const std::vector<GridRow>& rows, char unit) {
  std::vector<ExportRow> lines;
  lines.reserve(rows.size());
  for (const GridRow& row : rows) lines.push_back({row.Name, row.Size});
  return ExportText({"Name", SizeHeader(unit), "Fragments", "Compression"}, lines);
}

std::string ListedFilesCsv(const TFileIDs& files, const std::vector<GridRow>& rows) {
  std::string out = "path,size,fragments,compressed,record\r\n";
  for (const GridRow& row : rows) {
    // A negative CatalogueIndex marks a row with no file, so the output can have fewer lines than
    // the grid.
    if (row.CatalogueIndex < 0) continue;
    const TFileID& entry = files[size_t(row.CatalogueIndex)];
    out += CsvField(row.Name);
    out += ',';
    // The size column carries the grid's formatted size text, while fragments and record come from
    // the catalogue entry.
    out += CsvField(row.Size);
    out += ',';
    out += std::to_string(entry.TotalFragments);
    out += ',';
    // The compression mark is written without CsvField quoting.
    out += row.Compression;
    out += ',';
    out += std::to_string(entry.RecordNumber);
    out += "\r\n";
  }
  return out;
}

std::string ListedFilesJson(const TFileIDs& files, const std::vector<GridRow>& rows) {
  std::string out = "[";
  bool first = true;
  for (const GridRow& row : rows) {
    if (row.CatalogueIndex < 0) continue;
    const TFileID& entry = files[size_t(row.CatalogueIndex)];
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"path\": " + JsonString(row.Name);
    // Unlike the CSV, size here is the entry's numeric GroupSize rather than the grid's size text.
    out += ", \"size\": " + std::to_string(entry.GroupSize);
    out += ", \"fragments\": " + std::to_string(entry.TotalFragments);
    // Only a mark of exactly "C" counts as compressed.
    out += std::string(", \"compressed\": ") + (row.Compression == "C" ? "true" : "false");
    out += ", \"record\": " + std::to_string(entry.RecordNumber) + "}";
  }
  // With no listed rows the result is "[]\n"; otherwise the closing bracket stands on its own
  // line.
  out += first ? "]\n" : "\n]\n";
  return out;
}

// k must index an entry of files; the fields follow kCatalogueCsvHeader, and only the path goes
// through CsvField since the others are numbers.
std::string CatalogueCsvLine(const TFileIDs& files, int32_t k, const std::string& drivePrefix) {
  const TFileID& e = files[size_t(k)];
  std::string line;
  line += std::to_string(e.RecordNumber) + ',';
  line += std::to_string(e.BaseRecordNumber) + ',';
  line += std::to_string(e.ParentRecordNumber) + ',';
  line += std::to_string(unsigned(e.Category)) + ',';
  line += std::to_string(e.Attributes) + ',';
  line += std::to_string(e.DataSize) + ',';
  line += std::to_string(e.GroupSize) + ',';
  line += std::to_string(e.FragmentCount) + ',';
  line += std::to_string(e.TotalFragments) + ',';
  line += CsvField(drivePrefix + PathText(files.Path(k)));
  line += "\r\n";
  return line;
}

// The object carries no indentation or separator; WriteCatalogueJson adds those around it.
std::string CatalogueJsonObject(const TFileIDs& files, int32_t k, const std::string& drivePrefix) {
  const TFileID& e = files[size_t(k)];
  std::string o = "{";
  o += "\"record\": " + std::to_string(e.RecordNumber);
  o += ", \"base\": " + std::to_string(e.BaseRecordNumber);
  o += ", \"parent\": " + std::to_string(e.ParentRecordNumber);
  o += ", \"category\": " + std::to_string(unsigned(e.Category));
  o += ", \"attributes\": " + std::to_string(e.Attributes);
  o += ", \"dataSize\": " + std::to_string(e.DataSize);
  o += ", \"groupSize\": " + std::to_string(e.GroupSize);
  o += ", \"fragmentCount\": " + std::to_string(e.FragmentCount);
  o += ", \"totalFragments\": " + std::to_string(e.TotalFragments);
  o += ", \"path\": " + JsonString(drivePrefix + PathText(files.Path(k)));
  o += "}";
  return o;
}

}  // namespace quarvel::cli
