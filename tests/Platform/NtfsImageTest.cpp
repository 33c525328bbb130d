// The reader against independent readings of real images: sleuthkit's icat gives the MFT's
// raw bytes and its bitmap, ntfsinfo gives the geometry; every record number is fetched and
// compared with what those say Windows would hand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ImageSupport.h"
#include "Platform/ErrorCodes.h"
#include "Platform/PosixPlatform.h"

namespace quarvel::test {
namespace {

// One volume under test: the fixture image, the partition within it (0 for the unpartitioned
// images here), the label the volume must report and the MFT record size in bytes.
struct ImageCase {
  const char* image;
  int partition;
  const char* label;
  uint32_t recordSize;
};

// Lets gtest print a case by image and partition when a parameterised test fails.
std::ostream& operator<<(std::ostream& os, const ImageCase& c) {
  return os << c.image << " partition " << c.partition;
}

// One opened volume of an image through the platform, the way the core reaches it.
struct OpenedVolume {
  // The platform is given only this image, so its volumes are this image's; when no volume has the
  // wanted partition, volume stays null and handle 0, which the tests assert on.
  explicit OpenedVolume(const ImageCase& c) : platform({false, {FixtureImage(c.image)}}) {
    for (const auto& v : platform.Volumes())
      if (v.partition == c.partition) volume = &v;
    if (!volume) return;
    root = std::string(1, volume->letter) + ":\\";
    char name[256] = {};
    if (!platform.VolumeNameForMountPoint(root, name)) return;
    std::string device = name;
    // Turns the volume name "\\?\Volume{…}\" into the device path "\\.\Volume{…}" that OpenVolume
    // takes: the third character becomes '.', and the trailing backslash is dropped.
    device[2] = '.';
    device.pop_back();
    handle = platform.OpenVolume(device);
  }
  // A handle of 0 means the open never happened or failed, so there is nothing to close.
  ~OpenedVolume() {
    if (handle) platform.CloseVolume(handle);
  }
  std::string IcatPrefix() const {
    // icat's -o takes a sector offset, so the byte offset is divided by 512: a partition at 34816
    // × 512 bytes gives "-o 34816"; the path is single-quoted for the shell.
    return "icat -o " + std::to_string(volume->offset / 512) + " '" + volume->path + "' ";
  }

  PosixPlatform platform;
  // Points into platform.Volumes(), so it is valid only while platform lives; platform is declared
  // first and is built before it.
  const PosixPlatform::Volume* volume = nullptr;
  std::string root;
  VolumeHandle handle = 0;
};

class ImageRecords : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageRecords, EveryRecordMatchesAnIndependentReading) {
  const ImageCase& c = GetParam();
  // A missing image ends the test without a failure or a skip.
  if (!HaveImage(c.image)) return;
  OpenedVolume v(c);
  ASSERT_NE(v.volume, nullptr) << ::testing::PrintToString(v.platform.Problems());
  ASSERT_NE(v.handle, 0u) << v.platform.ErrorText(v.platform.LastError());

  char label[64] = {}, fs[16] = {};
  ASSERT_TRUE(v.platform.VolumeInformation(v.root, label, fs));
  EXPECT_STREQ(label, c.label);
  EXPECT_STREQ(fs, "NTFS");

  NtfsVolumeDataBuffer data;
  ASSERT_TRUE(v.platform.NtfsVolumeData(v.handle, data));
  EXPECT_EQ(data.BytesPerFileRecordSegment, c.recordSize);

  // Inode 0 is $MFT: plain "0" gives its data, "0-176" its attribute of type 176 ($BITMAP), one
  // bit per record.
  const std::vector<uint8_t> mft = CommandOutput(v.IcatPrefix() + "0");
  const std::vector<uint8_t> bitmap = CommandOutput(v.IcatPrefix() + "0-176");
  ASSERT_FALSE(mft.empty());
  ASSERT_FALSE(bitmap.empty());
  // icat stops at the valid data length, so the two sizes must agree.
  EXPECT_EQ(uint64_t(data.MftValidDataLength), mft.size());

  const int64_t count = int64_t(mft.size() / c.recordSize);
  auto inUse = [&](int64_t n) {
    // Bit n % 8 of byte n / 8: record 13 is bit 5 of byte 1; a record past the bitmap's end counts
    // as not in use.
    return size_t(n / 8) < bitmap.size() && (bitmap[n / 8] >> (n % 8)) & 1;
  };
  // Fetch output: an 8-byte record number, a 4-byte length, then the record, hence 12 bytes more
  // than a record.
  std::vector<uint8_t> out(12 + c.recordSize);
  int mismatches = 0, fetched = 0;
  // Asks for three numbers past the last record, and gives up after five mismatches.
  for (int64_t n = 0; n < count + 3 && mismatches < 5; ++n) {
    // The expected answer is the nearest in-use record at or below n, capped at the last record,
    // with record 0 as the floor; with 64 records, asking for 65 starts at 63 and walks down to
    // the highest in-use one.
    int64_t expected = std::min(n, count - 1);
    while (expected > 0 && !inUse(expected)) --expected;
    std::vector<uint8_t> record(mft.begin() + expected * c.recordSize,
                                mft.begin() + (expected + 1) * c.recordSize);
    const bool isFile = std::memcmp(record.data(), "FILE", 4) == 0;
    // Only records signed "FILE" carry fixups; a false result from ReferenceFixup marks the record
    // torn, and then the fetch must fail and the number is neither compared nor counted in
    // fetched.
    const bool intact = !isFile || ReferenceFixup(record);
    const bool ok = v.platform.NtfsFileRecord(v.handle, n, out);
    if (!intact) {
      EXPECT_FALSE(ok) << "record " << expected << " is torn";
      continue;
    }
    int64_t returned = 0;
    uint32_t length = 0;
    // memcpy reads the header fields without unaligned access, in host byte order.
    std::memcpy(&returned, out.data(), 8);
    std::memcpy(&length, out.data() + 8, 4);
    // The returned number must be the expected one, not n, and the bytes after the header must
    // equal the record after the reference fixups.
    const bool same = ok && returned == expected && length == c.recordSize &&
                      std::equal(record.begin(), record.end(), out.begin() + 12);
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "asked " << n << ": expected record " << expected << ", got "
                    << (ok ? std::to_string(returned) : "a failure");
    }
    ++fetched;
  }
  EXPECT_EQ(mismatches, 0);
  // A torn record skips the increment, so this also requires that none were torn.
  EXPECT_EQ(fetched, count + 3);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageRecords,
                         ::testing::Values(ImageCase{"basic.img", 0, "Basic", 1024},
                                           ImageCase{"rec4096.img", 0, "Rec4096", 4096},
                                           ImageCase{"bigdir.img", 0, "BigDir", 1024},
                                           ImageCase{"mbr.img", 2, "MbrPart", 1024},
                                           ImageCase{"gpt2.img", 1, "GptPart1", 1024},
                                           ImageCase{"gpt2.img", 3, "GptPart3", 1024}));

class ImageGeometry : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageGeometry, VolumeDataEqualsNtfsinfo) {
  const ImageCase& c = GetParam();
  if (!HaveImage(c.image)) return;
  OpenedVolume v(c);
  ASSERT_NE(v.handle, 0u);
  NtfsVolumeDataBuffer d;
  ASSERT_TRUE(v.platform.NtfsVolumeData(v.handle, d));
  // ntfsinfo reads the image from byte 0, which is why only unpartitioned images are listed for
  // this test; its stderr is discarded.
  const std::string info = CommandText("ntfsinfo -m '" + FixtureImage(c.image) + "' 2>/dev/null");
  EXPECT_EQ(d.BytesPerSector, NtfsinfoValue(info, "Sector Size"));
  EXPECT_EQ(d.BytesPerCluster, NtfsinfoValue(info, "Cluster Size"));
  EXPECT_EQ(d.BytesPerFileRecordSegment, NtfsinfoValue(info, "MFT Record Size"));
  EXPECT_EQ(d.TotalClusters, NtfsinfoValue(info, "Volume Size in Clusters"));
  EXPECT_EQ(d.MftStartLcn, NtfsinfoValue(info, "LCN of Data Attribute for FILE_MFT"));
  EXPECT_EQ(d.Mft2StartLcn, NtfsinfoValue(info, "LCN of Data Attribute for File_MFTMirr"));
  // 4096-byte records give 1, 1024-byte records give 0.
  EXPECT_EQ(d.ClustersPerFileRecordSegment, c.recordSize >= 4096 ? c.recordSize / 4096 : 0u);
  // Sectors divided by sectors per cluster: with 512-byte sectors and 4096-byte clusters, 8
  // sectors make one cluster.
  EXPECT_EQ(d.NumberSectors / (d.BytesPerCluster / d.BytesPerSector), d.TotalClusters);
  // Free clusters are counted from $Bitmap: some, but not all.
  EXPECT_GT(d.FreeClusters, 0);
  EXPECT_LT(d.FreeClusters, d.TotalClusters);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageGeometry,
                         ::testing::Values(ImageCase{"basic.img", 0, "Basic", 1024},
                                           ImageCase{"rec4096.img", 0, "Rec4096", 4096}));

// The 200-character name runs across byte 510, where the sector's sequence number sits on
// disk: read correctly only when the fixups were applied.
TEST(ImageFixups, LongNameAcrossTheSectorEndReadsWhole) {
  if (!HaveImage("basic.img")) return;
  // 196 'L's plus ".txt" make the 200-character name.
  const std::string name = "/Names/" + std::string(196, 'L') + ".txt";
  const std::string text =
      CommandText("ifind -n '" + name + "' '" + FixtureImage("basic.img") + "'");
  ASSERT_FALSE(text.empty());
  // ifind prints the record number; stoll parses its leading digits.
  const int64_t n = std::stoll(text);
  OpenedVolume v({"basic.img", 0, "Basic", 1024});
  ASSERT_NE(v.handle, 0u);
  std::vector<uint8_t> out(12 + 1024);
  ASSERT_TRUE(v.platform.NtfsFileRecord(v.handle, n, out));
  int64_t returned = 0;
  std::memcpy(&returned, out.data(), 8);
  ASSERT_EQ(returned, n);
  const uint8_t* record = out.data() + 12;
  // Find the longest run of UTF-16 'L's and check that it is unbroken across byte 510.
  size_t first = 0, end = 0;
  // Tries every start offset, odd and even, and measures a run of 'L', 0 byte pairs, the UTF-16LE
  // form of 'L'.
  for (size_t i = 0; i + 1 < 1024; ++i) {
    size_t j = i;
    while (j + 1 < 1024 && record[j] == 'L' && record[j + 1] == 0) j += 2;
    // The strict comparison keeps the earliest of equally long runs.
    if (j - i > end - first) first = i, end = j;
  }
  // Starting before 510 makes the run cross the sector end; the full 392 bytes show that bytes 510
  // and 511 were restored to 'L', 0.
  EXPECT_LT(first, 510u);
  EXPECT_EQ(end - first, 196u * 2) << "the name is cut at byte " << end;
}

// A torn record (a sector's sequence number does not match) fails with a corrupt-file
// error; its neighbours still read.
TEST(ImageFixups, TornRecordFailsItsFetchOnly) {
  if (!HaveImage("basic.img")) return;
  TempDir dir;
  std::vector<uint8_t> image = ReadFile(FixtureImage("basic.img"));
  const std::string found =
      CommandText("ifind -n /Documents/Letters/letter.txt '" + FixtureImage("basic.img") + "'");
  ASSERT_FALSE(found.empty());
  const int64_t n = std::stoll(found);
  // Without -o, icat reads the image as one whole volume.
  const std::vector<uint8_t> mft = CommandOutput("icat '" + FixtureImage("basic.img") + "' 0");
  ASSERT_GE(mft.size(), size_t(n + 1) * 1024);
  // Records sit at 1024-byte aligned places of the image.
  size_t at = 0;
  // Steps through the image in 1024-byte strides for the bytes of record n; when none match, at
  // runs past the end and the next assertion stops the test.
  while (at + 1024 <= image.size() && std::memcmp(&image[at], &mft[n * 1024], 1024) != 0)
    at += 1024;
  ASSERT_LE(at + 1024, image.size());
  // XOR with a nonzero value is sure to change the byte.
  image[at + 510] ^= 0x5A;  // the sequence number at the end of the first sector
  WriteFile(dir / "torn.img", image);

  // A single source, so its volume is C:.
  PosixPlatform platform({false, {dir / "torn.img"}});
  ASSERT_EQ(platform.Volumes().size(), 1u);
  char name[256] = {};
  ASSERT_TRUE(platform.VolumeNameForMountPoint("C:\\", name));
  std::string device = name;
  device[2] = '.';
  device.pop_back();
  const VolumeHandle h = platform.OpenVolume(device);
  ASSERT_NE(h, 0u);
  std::vector<uint8_t> out(12 + 1024);
  EXPECT_FALSE(platform.NtfsFileRecord(h, n, out));
  EXPECT_EQ(platform.LastError(), kErrorFileCorrupt);
  // Records 5 and 0 are in other sectors of the MFT and keep reading after record n failed.
  EXPECT_TRUE(platform.NtfsFileRecord(h, 5, out));
  EXPECT_TRUE(platform.NtfsFileRecord(h, 0, out));
  platform.CloseVolume(h);
}

}  // namespace
}  // namespace quarvel::test
