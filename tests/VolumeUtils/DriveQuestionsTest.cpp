// Drive kind, device path, label and volume construction on a fake platform.
#include <gtest/gtest.h>

#include "NTFSQuery/NTFSVolume.h"
#include "VolumeUtils/VolumeUtils.h"
#include "support/SyntheticVolume.h"

namespace quarvel {
namespace {

using test::FakeDrive;
using test::FakePlatform;

TEST(GetDriveKind, AnswersTheTypeAndSpotsSubstitutedFolders) {
  struct Case {
    uint32_t type;
    std::string target;
    uint32_t expected;
  } cases[] = {
      {kDriveFixed, "\\Device\\HarddiskVolume3", kDriveFixed},
      {kDriveFixed, "\\??\\C:\\Users\\me\\folder", kDriveSubstituted},
      {kDriveFixed, "", kDriveFixed},                     // the query fails: stays fixed
      {kDriveRemovable, "\\??\\C:\\x", kDriveRemovable},  // only fixed drives are asked
      {kDriveRemote, "\\Device\\Mup", kDriveRemote},
  };
  // A fresh FakePlatform per case, so no drive set up by an earlier case is seen by a later one.
  for (const Case& c : cases) {
    FakePlatform p;
    FakeDrive& d = p.drives['D'];
    d.type = c.type;
    d.dosTarget = c.target;
    // An empty target in the table stands for the failing lookup, which falls back to the type the
    // platform reported.
    if (c.target.empty()) d.dosTarget = std::string(2000, 'x');  // too long: query fails
    EXPECT_EQ(GetDriveKind("D:\\", p), c.expected) << c.target;
  }
}

// The "\\?\" prefix of the GUID path becomes "\\.\" and the trailing backslash goes; an empty GUID
// path or a drive the platform lacks (Q:) gives an empty device path.
TEST(GetVolumeDevicePath, TurnsTheGuidPathIntoADeviceName) {
  FakePlatform p;
  p.drives['E'].guidPath = "\\\\?\\Volume{12345678-aaaa-bbbb-cccc-0123456789ab}\\";
  EXPECT_EQ(GetVolumeDevicePath("E:\\", p), "\\\\.\\Volume{12345678-aaaa-bbbb-cccc-0123456789ab}");
  p.drives['F'].guidPath = "";
  EXPECT_EQ(GetVolumeDevicePath("F:\\", p), "");
  EXPECT_EQ(GetVolumeDevicePath("Q:\\", p), "");
}

TEST(ReadVolumeLabel, GivesTheLabelOrNothing) {
  FakePlatform p;
  p.drives['C'].label = "System";
  p.drives['D'].label = "";
  // A failing information query wins over the label set below, so E: reads as "".
  p.drives['E'].informationFails = true;
  p.drives['E'].label = "hidden";
  EXPECT_EQ(ReadVolumeLabel("C:\\", p), "System");
  EXPECT_EQ(ReadVolumeLabel("D:\\", p), "");
  EXPECT_EQ(ReadVolumeLabel("E:\\", p), "");
}

// The drive text is upper-cased and cut to "C:". RecordBuffer holds one record plus 12 bytes (1024
// + 12 = 1036). ByteMasks[n] has the low n bytes set: 3 gives 0xFFFFFF, 8 all 64 bits, 0 none. No
// handle stays open after construction.
TEST(TNTFSVolume, IdentityFromTheDriveText) {
  FakePlatform p;
  p.AddNtfs('C');
  // 64 KiB of valid MFT data is 64 records of 1024 bytes.
  p.drives['C'].data.MftValidDataLength = 64 * 1024;
  TNTFSVolume v("c:\\", p);
  EXPECT_EQ(v.Drive, "C:");
  EXPECT_EQ(v.DevicePath.substr(0, 4), "\\\\.\\");
  EXPECT_NE(v.DevicePath.back(), '\\');
  EXPECT_EQ(v.FileSystemName, "NTFS");
  EXPECT_EQ(v.BytesPerFileRecord, 1024u);
  EXPECT_TRUE(v.ReadyForRecordFetching());
  EXPECT_EQ(v.RecordBuffer.size(), 1036u);
  EXPECT_EQ(v.ByteMasks[0], 0u);
  EXPECT_EQ(v.ByteMasks[3], 0xFFFFFFu);
  EXPECT_EQ(v.ByteMasks[8], ~uint64_t(0));
  EXPECT_EQ(p.openHandles.size(), 0u);
}

// Another file system is not an error: the volume is never opened, fetching answers 0 and the
// reporter stays silent.
TEST(TNTFSVolume, OtherFileSystemsAreNeverReadyForFetching) {
  FakePlatform p;
  p.AddNtfs('D').fileSystem = "FAT32";
  test::RecordingReporter reporter;
  TNTFSVolume v("D:\\", p, &reporter);
  EXPECT_EQ(v.FileSystemName, "FAT32");
  EXPECT_EQ(v.TotalClusters, 0);
  EXPECT_FALSE(v.ReadyForRecordFetching());
  EXPECT_EQ(v.FetchLastRecord(), 0);
  EXPECT_EQ(p.opens, 0);  // not even opened
  EXPECT_TRUE(reporter.messages.empty());
}

// With no device path there is nothing to open or close, so CloseVolume makes no close call.
TEST(TNTFSVolume, WithoutDevicePathNothingIsOpened) {
  FakePlatform p;
  p.AddNtfs('C').guidPath = "";
  TNTFSVolume v("C:\\", p);
  EXPECT_EQ(v.DevicePath, "");
  EXPECT_FALSE(v.ReadyForRecordFetching());
  EXPECT_FALSE(v.OpenVolume());
  EXPECT_EQ(v.VolumeHandle, 0u);
  v.CloseVolume();
  EXPECT_EQ(p.closes, 0);
}

// The index is validLength / recordSize - 1, never below 0: 7168 / 1024 = 7 gives 6, 1536 / 1024 =
// 1 gives 0, and 0 gives 0 rather than -1.
TEST(TNTFSVolume, LastRecordIndexFollowsTheRecordSize) {
  struct Case {
    uint32_t recordSize;
    int64_t validLength;
    int64_t expected;
  } cases[] = {{1024, 0, 0},        {1024, 1024 * 7, 6}, {1024, 1536, 0},
               {4096, 4096 * 7, 6}, {4096, 4096, 0},     {4096, 0, 0}};
  for (const Case& c : cases) {
    FakePlatform p;
    p.AddNtfs('C', c.recordSize).data.MftValidDataLength = c.validLength;
    TNTFSVolume v("C:\\", p);
    EXPECT_EQ(v.LastRecordIndex(), c.expected) << c.recordSize << " " << c.validLength;
  }
}

// Each failing call reports once: FetchRecordOnce on record 20 adds the first message,
// FetchLastRecord also fails and adds exactly one more, and both leave no handle open.
TEST(TNTFSVolume, FailingFetchShowsOneMessagePerCall) {
  test::SyntheticVolume s;
  s.File(20, u"a", 5);
  s.platform.drives['C'].failingRecords = {20};
  auto v = s.Open();
  std::vector<uint8_t> buffer(1024);
  EXPECT_EQ(v->FetchRecordOnce(buffer, 20), -1);
  ASSERT_EQ(s.reporter.messages.size(), 1u);
  EXPECT_EQ(s.reporter.messages[0], "error: 23");
  EXPECT_EQ(v->FetchLastRecord(), -1);
  EXPECT_EQ(s.reporter.messages.size(), 2u);
  EXPECT_TRUE(s.platform.openHandles.empty());
}

// A fetch of a record not in use answers the nearest lower record in use: 39 and 30 both give 16.
// FetchRecordInto also takes a caller buffer larger than one record.
TEST(TNTFSVolume, FetchesGiveTheNearestLowerRecordInUse) {
  test::SyntheticVolume s;
  s.File(16, u"low", 5);
  s.File(40, u"high", 5);
  auto v = s.Open();
  ASSERT_TRUE(v->OpenVolume());
  EXPECT_EQ(v->FetchRecord(39), 16);
  EXPECT_EQ(v->FetchRecord(40), 40);
  std::vector<uint8_t> into(1024 + 15);
  EXPECT_EQ(v->FetchRecordInto(into, 30), 16);
  EXPECT_EQ(v->FetchLastRecord(), 40);
  v->CloseVolume();
  EXPECT_TRUE(s.platform.openHandles.empty());
}

// The failed open is kept in OpenError, and DescribeOpenError turns it into advice; later
// OpenVolume calls still fail and CloseVolume closes nothing.
TEST(TNTFSVolume, OpenFailureIsKeptAndExplained) {
  test::SyntheticVolume s;
  s.File(16, u"a", 5);
  s.platform.drives['C'].openFails = true;
  auto v = s.Open();
  EXPECT_EQ(v->TotalClusters, 0);
  EXPECT_EQ(v->OpenError, kErrorAccessDenied);
  EXPECT_NE(DescribeOpenError(s.platform, v->OpenError).find("access denied: run as"),
            std::string::npos);
  EXPECT_FALSE(v->OpenVolume());
  v->CloseVolume();
  EXPECT_EQ(s.platform.closes, 0);
}

// With 4096-byte records the buffer is again the record size plus 12, and Record() exposes exactly
// one whole record, 3000 bytes of resident data included.
TEST(TNTFSVolume, FourKilobyteRecordsFetchWhole) {
  test::SyntheticVolume s(4096);
  s.Put(30,
        test::RecordBuilder(4096).StandardInformation(0).FileName(u"big", 5).ResidentData(3000));
  auto v = s.Open();
  EXPECT_EQ(v->RecordBuffer.size(), 4096u + 12);
  ASSERT_TRUE(v->OpenVolume());
  EXPECT_EQ(v->FetchRecord(30), 30);
  EXPECT_EQ(v->Record().size(), 4096u);
  EXPECT_EQ(v->FetchLastRecord(), 30);
  v->CloseVolume();
}

}  // namespace
}  // namespace quarvel
