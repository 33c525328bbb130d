// Damaged and hostile volumes: the boot sector, record 0 of the MFT and the run lists are
// mutated one way at a time (a table) and at random; opening must fail with a clear code or
// succeed, and every fetch afterwards must stay inside the bytes (run under ASan/UBSan).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ImageSupport.h"
#include "NTFSQuery/LittleEndian.h"
#include "Platform/ErrorCodes.h"
#include "Platform/NtfsFixups.h"
#include "Platform/NtfsReader.h"
#include "Platform/NtfsRunList.h"

namespace quarvel::test {
namespace {

// Reads from a buffer the test keeps changing.
class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ReadAt(uint64_t offset, std::span<uint8_t> out, int* error) override {
    if (offset > bytes_.size() || bytes_.size() - offset < out.size()) {
      *error = EIO;
      return false;
    }
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

// Opens the bytes; when that works, fetches every record and a few beyond the end.
uint32_t OpenAndFetchAll(std::span<const uint8_t> bytes) {
  uint32_t error = 0;
  std::string why;
  auto reader = NtfsReader::Open(std::make_unique<SpanSource>(bytes), &error, &why);
  if (!reader) {
    EXPECT_FALSE(why.empty());
    return error;
  }
  std::vector<uint8_t> out(12 + reader->Geometry().bytesPerRecord);
  for (int64_t n = reader->RecordCount() + 2; n >= 0; --n) reader->FetchRecord(n, out, &error);
  reader->VolumeData();
  reader->VolumeLabel();
  return kErrorSuccess;
}

class DamagedVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveImage("basic.img")) GTEST_SKIP();
    image_ = ReadFile(FixtureImage("basic.img"));
    record0_ = size_t(ReadLeOr<uint64_t>(image_, 0x30)) * 4096;
    // Offset of record 0's unnamed $DATA attribute (headers sit in the first sector).
    for (size_t at = ReadLeOr<uint16_t>(image_, record0_ + 20); at < 1024;) {
      const uint32_t type = ReadLeOr<uint32_t>(image_, record0_ + at);
      if (type == 0x80) data_ = record0_ + at;
      if (type == 0x80 || type == 0xFFFFFFFF) break;
      at += ReadLeOr<uint32_t>(image_, record0_ + at + 4);
    }
    ASSERT_NE(data_, 0u);
  }
  std::vector<uint8_t> image_;
  size_t record0_ = 0;
  size_t data_ = 0;
};

TEST_F(DamagedVolume, EachMutationFailsCleanly) {
  ASSERT_EQ(OpenAndFetchAll(image_), kErrorSuccess);
  const size_t runs = data_ + ReadLeOr<uint16_t>(image_, data_ + 32);
  const struct {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    uint32_t error;
  } cases[] = {
      {"OEM id", 3, {'F', 'A', 'T'}, kErrorUnrecognizedVolume},
      {"bytes per sector 0", 0x0B, {0, 0}, kErrorUnrecognizedVolume},
      {"bytes per sector 300", 0x0B, {0x2C, 0x01}, kErrorUnrecognizedVolume},
      {"bytes per sector 8192", 0x0B, {0x00, 0x20}, kErrorUnrecognizedVolume},
      {"sectors per cluster 0", 0x0D, {0}, kErrorUnrecognizedVolume},
      {"sectors per cluster 3", 0x0D, {3}, kErrorUnrecognizedVolume},
      {"cluster of 2^16 sectors", 0x0D, {0xF0}, kErrorUnrecognizedVolume},
      {"clusters per record 0", 0x40, {0}, kErrorUnrecognizedVolume},
      {"record of 2^20 bytes", 0x40, {0xEC}, kErrorUnrecognizedVolume},
      {"record of 127 clusters", 0x40, {0x7F}, kErrorUnrecognizedVolume},
      {"record of 128 bytes", 0x40, {0xF9}, kErrorUnrecognizedVolume},
      {"no sectors", 0x28, {0, 0, 0, 0, 0, 0, 0, 0}, kErrorUnrecognizedVolume},
      {"MFT past the volume", 0x30, {0, 0, 0, 0, 0, 1, 0, 0}, kErrorUnrecognizedVolume},
      {"huge volume", 0x28, {0, 0, 0, 0, 0, 0, 0, 0x40}, kErrorUnrecognizedVolume},
      {"volume larger than the image", 0x28, {0, 0, 0, 0, 0, 1, 0, 0}, kErrorSuccess},
      {"MFT at cluster 0", 0x30, {0, 0, 0, 0, 0, 0, 0, 0}, kErrorFileCorrupt},
      {"record 0 signature", record0_, {'B', 'A', 'A', 'D'}, kErrorFileCorrupt},
      {"record 0 torn", record0_ + 510, {0xEE, 0xEE}, kErrorFileCorrupt},
      {"update sequence count", record0_ + 6, {9, 0}, kErrorFileCorrupt},
      {"update sequence offset odd", record0_ + 4, {0x31, 0}, kErrorFileCorrupt},
      {"update sequence past the sector", record0_ + 4, {0xFC, 0x01}, kErrorFileCorrupt},
      {"first attribute far out", record0_ + 20, {0xF0, 0xFF}, kErrorFileCorrupt},
      {"$DATA resident", data_ + 8, {0}, kErrorFileCorrupt},
      {"$DATA length 0", data_ + 4, {0, 0, 0, 0}, kErrorFileCorrupt},
      {"run list offset past the attribute", data_ + 32, {0xFF, 0x0F}, kErrorFileCorrupt},
      {"run with a 9-byte length", runs, {0x19}, kErrorFileCorrupt},
      {"run with a zero length", runs, {0x11, 0x00}, kErrorFileCorrupt},
      {"run outside the volume", runs, {0x41, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}, kErrorFileCorrupt},
      {"valid length past allocation", data_ + 56, {0, 0, 0, 0, 0, 0, 1, 0}, kErrorFileCorrupt},
      {"valid length 0", data_ + 56, {0, 0, 0, 0, 0, 0, 0, 0}, kErrorFileCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> saved(image_.begin() + c.offset,
                               image_.begin() + c.offset + c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), image_.begin() + c.offset);
    EXPECT_EQ(OpenAndFetchAll(image_), c.error);
    std::copy(saved.begin(), saved.end(), image_.begin() + c.offset);
  }
  // Cut short: no boot sector, or the MFT missing.
  EXPECT_EQ(OpenAndFetchAll(std::span(image_).first(100)), kErrorUnrecognizedVolume);
  EXPECT_EQ(OpenAndFetchAll(std::span(image_).first(record0_ + 512)), kErrorFileCorrupt);
}

// Random damage to the boot sector, record 0 and the MFT's first records: whatever happens,
// nothing reads outside the image and every open ends.
TEST_F(DamagedVolume, RandomDamageNeverEscapesTheBytes) {
  std::mt19937 random(20240611);
  const size_t regions[][2] = {{0, 512}, {record0_, 1024}, {record0_, 16 * 1024}};
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    const auto& region = regions[round % 3];
    std::vector<std::pair<size_t, uint8_t>> saved;
    const int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) {
      const size_t at = region[0] + random() % region[1];
      saved.emplace_back(at, image_[at]);
      image_[at] = uint8_t(random());
    }
    opened += OpenAndFetchAll(image_) == kErrorSuccess;
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) image_[it->first] = it->second;
  }
  EXPECT_GT(opened, 0);  // some damage falls where it does not matter
}

TEST(RunList, DecodesAndRejects) {
  std::vector<NtfsExtent> out;
  // 0x10 clusters at 0x100, a sparse run of 4, then 2 clusters 0x10 back.
  const uint8_t good[] = {0x21, 0x10, 0x00, 0x01, 0x01, 0x04, 0x11, 0x02, 0xF0, 0x00};
  ASSERT_TRUE(DecodeRunList(good, 0, 0x1000, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].lcn, 0x100u);
  EXPECT_EQ(out[0].count, 0x10u);
  EXPECT_TRUE(out[1].sparse);
  EXPECT_EQ(out[1].vcn, 0x10u);
  EXPECT_EQ(out[2].lcn, 0xF0u);
  EXPECT_EQ(out[2].vcn, 0x14u);
  const std::vector<std::vector<uint8_t>> bad = {
      {0x11, 0x10},                          // cut short
      {0x21, 0x10, 0x00, 0x01},              // no end marker
      {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},  // 9-byte length
      {0x11, 0x00, 0x05, 0x00},              // zero length
      {0x11, 0x01, 0xFF, 0x00},              // before cluster 0
      {0x21, 0x10, 0xFF, 0x0F, 0x00},        // past the volume's end
  };
  for (const auto& runs : bad) {
    out.clear();
    EXPECT_FALSE(DecodeRunList(runs, 0, 0x1000, out)) << ::testing::PrintToString(runs);
  }
}

TEST(Fixups, RestoresEverySectorEndOrReportsATornOne) {
  std::vector<uint8_t> record(1024, 0xAB);
  std::memcpy(record.data(), "FILE", 4);
  WriteLe16(record, 4, 0x30);
  WriteLe16(record, 6, 3);
  WriteLe16(record, 0x30, 0x0007);  // sequence number
  WriteLe16(record, 0x32, 0x1111);  // real end of sector 1
  WriteLe16(record, 0x34, 0x2222);  // real end of sector 2
  WriteLe16(record, 510, 0x0007);
  WriteLe16(record, 1022, 0x0007);
  auto copy = record;
  ASSERT_EQ(ApplyFixups(copy), FixupResult::kApplied);
  EXPECT_EQ(ReadLeOr<uint16_t>(copy, 510), 0x1111);
  EXPECT_EQ(ReadLeOr<uint16_t>(copy, 1022), 0x2222);
  copy = record;
  WriteLe16(copy, 1022, 0x0008);
  EXPECT_EQ(ApplyFixups(copy), FixupResult::kTorn);
  copy = record;
  WriteLe16(copy, 6, 2);
  EXPECT_EQ(ApplyFixups(copy), FixupResult::kBadHeader);
  std::vector<uint8_t> odd(1000, 0);
  EXPECT_EQ(ApplyFixups(odd), FixupResult::kBadHeader);
}

}  // namespace
}  // namespace quarvel::test
