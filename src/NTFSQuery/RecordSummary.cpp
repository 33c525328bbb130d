// The record readers of the enumeration: summary, sizes and base record.
#include "NTFSQuery/NTFSVolume.h"
#include "NTFSQuery/RecordLayout.h"

namespace quarvel {
namespace {

// An extension record points at its base record, which points at nothing; anything longer
// is a damaged chain, and following it stops here.
constexpr int kMaxBaseHops = 4;

// The number of UTF-16 units of a $FILE_NAME value's name, or nothing when the name runs
// past the value.
std::optional<size_t> FileNameLength(Bytes value) {
  const auto length = ReadLe<uint8_t>(value, kFileNameLength);
  if (!length || !Fits(value, kFileNameChars, size_t(*length) * 2)) return std::nullopt;
  return size_t(*length);
}

// The data size a $DATA attribute gives: the real size of a non-resident one, the value
// length of a resident one.
int64_t DataSizeOf(const AttributeView& a) {
  if (a.bytes[kAttrNonResident] == 1) return int64_t(ReadLeOr<uint64_t>(a.bytes, kAttrDataSize));
  return int64_t(ReadLeOr<uint32_t>(a.bytes, kAttrValueLength));
}

}  // namespace

void TNTFSVolume::ReadRecordSummary(int64_t n, bool& isDirectory, bool& isSystem,
                                    RecordSummary& summary, std::u16string& name) {
  summary.Attributes = 0;
  summaryNamed_ = false;
  const int64_t asked = n;
  std::vector<uint8_t>& buffer = ScratchBuffer();
  Bytes record;
  for (int hops = 0;; ++hops) {
    if (hops > kMaxBaseHops || !FetchExactInto(buffer, n)) return;
    record = Bytes(buffer).subspan(kFileRecordOutputHeader);
    if (!AttributeWalk(record).Valid()) return;
    const auto base = BaseRecordOf(record);
    if (!base) break;
    n = *base;
  }
  SummarizeBaseRecord(record, n, asked, isDirectory, isSystem, summary, name);
}

void TNTFSVolume::SummarizeBaseRecord(Bytes record, int64_t n, int64_t asked, bool& isDirectory,
                                      bool& isSystem, RecordSummary& summary,
                                      std::u16string& name) {
  summary.Attributes = 0;
  summaryNamed_ = false;
  isDirectory = (ReadLeOr<uint16_t>(record, kRecordFlags) & kRecordFlagDirectory) != 0;
  if (n < 16 && n != 5) isSystem = true;
  summary.ParentRecordNumber = 5;

  bool sawFileName = false;
  bool sawData = false;
  AttributeWalk walk(record);
  while (auto a = walk.Next()) {
    if (a->type == kAttrStandardInformation) {
      summary.Attributes |= ReadLeOr<uint32_t>(ResidentValue(*a), kStdInfoAttributes);
    } else if (a->type == kAttrFileName) {
      const Bytes value = ResidentValue(*a);
      const auto length = FileNameLength(value);
      if (!length) break;  // a name running past its attribute ends the walk
      sawFileName = true;
      summary.DataSize = int64_t(ReadLeOr<uint64_t>(value, kFileNameRealSize));
      summary.ParentRecordNumber = RecordNumberOf(ReadLeOr<uint64_t>(value, kFileNameParent));
      summary.Attributes |= ReadLeOr<uint32_t>(value, kFileNameFlags);
      if (ReadLeOr<uint8_t>(value, kFileNameSpace) != kNameSpaceDos) {
        name.assign(*length + 1, u'\\');
        for (size_t i = 0; i < *length; ++i) {
          name[i + 1] = char16_t(ReadLeOr<uint16_t>(value, kFileNameChars + 2 * i));
        }
        summaryNamed_ = true;
      }
    } else if (a->type == kAttrData && !sawData) {
      sawData = true;
      summary.DataSize = DataSizeOf(*a);
    }
  }
  if (!sawData) summary.DataSize = 0;
  if (!sawFileName) name = u"\\$### ID=" + Utf16Decimal(asked) + u" ###";
}

void TNTFSVolume::ReadRecordSizes(int64_t n, int64_t& dataSize) {
  std::vector<uint8_t>& buffer = ScratchBuffer();
  if (!FetchExactInto(buffer, n)) return;
  AttributeWalk walk(Bytes(buffer).subspan(kFileRecordOutputHeader));
  while (auto a = walk.Next()) {
    if (a->type == kAttrFileName) {
      const Bytes value = ResidentValue(*a);
      dataSize = int64_t(ReadLeOr<uint64_t>(value, kFileNameRealSize));
      if (dataSize != 0 && ReadLeOr<uint64_t>(value, kFileNameAllocatedSize) != 0) return;
    } else if (a->type == kAttrData) {
      dataSize = DataSizeOf(*a);
      return;
    }
  }
}

int64_t TNTFSVolume::FetchRecordBase(int64_t n, int64_t& baseRecordNumber) {
  const int64_t returned = FetchRecord(n);
  baseRecordNumber = BaseRecordOf(Record()).value_or(n);
  return returned;
}

std::u16string Utf16Decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace quarvel
