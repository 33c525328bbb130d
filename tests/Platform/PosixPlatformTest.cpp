// The Win32-like answers of the Linux platform over images: drives from whole volumes and
// from partition tables, names and types, open/fetch/close, and clear problems for sources
// that cannot be used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ImageSupport.h"
#include "Platform/ErrorCodes.h"
#include "Platform/PosixPlatform.h"

namespace quarvel::test {
namespace {

// Converts the volume name of root into the "\\.\Volume{…}" path OpenVolume takes, or returns an
// empty string when no volume name is given.
std::string DevicePathOf(PosixPlatform& p, const std::string& root) {
  char name[256] = {};
  if (!p.VolumeNameForMountPoint(root, name)) return {};
  std::string device = name;
  device[2] = '.';
  device.pop_back();
  return device;
}

// Both texts must be in the same problem line, tying a reason to its source.
bool AnyProblemContains(const PosixPlatform& p, const std::string& a, const std::string& b) {
  return std::any_of(p.Problems().begin(), p.Problems().end(), [&](const std::string& line) {
    return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
  });
}

TEST(PosixPlatformDrives, PartitionTablesGiveOneDrivePerNtfsPartition) {
  if (!HaveImage("mbr.img") || !HaveImage("gpt2.img") || !HaveImage("basic.img")) return;
  PosixPlatform p(
      {false, {FixtureImage("basic.img"), FixtureImage("mbr.img"), FixtureImage("gpt2.img")}});
  EXPECT_TRUE(p.Problems().empty()) << ::testing::PrintToString(p.Problems());
  // basic.img as a whole, partition 2 of mbr.img, and partitions 1 and 3 of gpt2.img: partitions
  // that are not NTFS give no drive and, as the check above shows, no problem.
  ASSERT_EQ(p.Volumes().size(), 4u);
  const struct {
    char letter;
    const char* image;
    int partition;
    const char* label;
  } expected[] = {{'C', "basic.img", 0, "Basic"},
                  {'D', "mbr.img", 2, "MbrPart"},
                  {'E', "gpt2.img", 1, "GptPart1"},
                  {'F', "gpt2.img", 3, "GptPart3"}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& v = p.Volumes()[i];
    const std::string root = std::string(1, expected[i].letter) + ":\\";
    EXPECT_EQ(v.letter, expected[i].letter);
    EXPECT_EQ(v.path, FixtureImage(expected[i].image));
    EXPECT_EQ(v.partition, expected[i].partition);
    EXPECT_EQ(v.label, expected[i].label);
    EXPECT_EQ(p.DriveType(root), kDriveFixed);
    // The source is the path alone for partition 0, otherwise the path followed by " partition N".
    EXPECT_EQ(p.DriveSource(root), expected[i].partition
                                       ? FixtureImage(expected[i].image) + " partition " +
                                             std::to_string(expected[i].partition)
                                       : FixtureImage(expected[i].image));
    // The derived device path opens the right volume.
    const VolumeHandle h = p.OpenVolume(DevicePathOf(p, root));
    ASSERT_NE(h, 0u) << root;
    std::vector<uint8_t> out(12 + 1024);
    // Reading record 3 through the handle shows that the derived device path opened a readable
    // NTFS volume.
    ASSERT_TRUE(p.NtfsFileRecord(h, 3, out));
    p.CloseVolume(h);
  }
  // Bit 0 is A, so drives C to F are bits 2 to 5: 0b111100, or 60.
  EXPECT_EQ(p.LogicalDrives(), 0b111100u);
  EXPECT_EQ(p.DriveType("G:\\"), kDriveNoRootDir);
  // Drive letters are matched without regard to case.
  EXPECT_EQ(p.DriveType("c:\\"), kDriveFixed);

  std::string error;
  const auto mbr = PosixPlatform::ListPartitions(FixtureImage("mbr.img"), &error);
  ASSERT_EQ(mbr.size(), 2u);
  EXPECT_EQ(mbr[0].number, 1);
  EXPECT_FALSE(mbr[0].ntfs);
  EXPECT_EQ(mbr[1].number, 2);
  EXPECT_TRUE(mbr[1].ntfs);
  // Partition offsets are in bytes: start sector 34816 times 512.
  EXPECT_EQ(mbr[1].offset, 34816u * 512);
  const auto gpt = PosixPlatform::ListPartitions(FixtureImage("gpt2.img"), &error);
  ASSERT_EQ(gpt.size(), 3u);
  EXPECT_TRUE(gpt[0].ntfs);
  EXPECT_FALSE(gpt[1].ntfs);
  EXPECT_TRUE(gpt[2].ntfs);
  // An image with no partition table gives an empty list and leaves the error text empty.
  EXPECT_TRUE(PosixPlatform::ListPartitions(FixtureImage("basic.img"), &error).empty());
  EXPECT_EQ(error, "");
}

TEST(PosixPlatformDrives, WindowsShapedNamesAndErrors) {
  if (!HaveImage("basic.img")) return;
  TempDir dir;
  // A second copy of the image carries the same serial number and must still get its own
  // volume GUID; the same file named twice is one drive.
  std::filesystem::copy_file(FixtureImage("basic.img"), dir / "copy.img");
  PosixPlatform p(
      {false, {FixtureImage("basic.img"), FixtureImage("basic.img"), dir / "copy.img"}});
  // Three sources give two drives: the repeated path counts once, the copy counts again.
  ASSERT_EQ(p.Volumes().size(), 2u);

  char target[128] = {};
  // The count returned includes the terminating zero, as target[stored - 1] shows.
  const uint32_t stored = p.QueryDosDevice("C:", target);
  ASSERT_GT(stored, 4u);
  EXPECT_STREQ(target, "\\Device\\HarddiskVolume1");
  EXPECT_EQ(target[stored - 1], 0);
  EXPECT_EQ(p.QueryDosDevice("Q:", target), 0u);

  char c[256] = {}, d[256] = {};
  ASSERT_TRUE(p.VolumeNameForMountPoint("C:\\", c));
  ASSERT_TRUE(p.VolumeNameForMountPoint("D:\\", d));
  const std::string guidC = c;
  EXPECT_TRUE(guidC.starts_with("\\\\?\\Volume{") && guidC.ends_with("}\\")) << guidC;
  // Same length as a name with a GUID in the 8-4-4-4-12 form.
  EXPECT_EQ(guidC.size(),
            std::string("\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\").size());
  EXPECT_STRNE(c, d);
  // Built from the serial number: the same on every run.
  PosixPlatform again({false, {FixtureImage("basic.img")}});
  char c2[256] = {};
  ASSERT_TRUE(again.VolumeNameForMountPoint("C:\\", c2));
  EXPECT_STREQ(c, c2);
  char tiny[8];
  // An 8-character buffer cannot hold the volume name, so the call fails instead of cutting it
  // short.
  EXPECT_FALSE(p.VolumeNameForMountPoint("C:\\", tiny));
  EXPECT_EQ(p.LastError(), kErrorInsufficientBuffer);

  // A well-formed GUID that belongs to no volume gives file-not-found, not invalid-name.
  EXPECT_EQ(p.OpenVolume("\\\\.\\Volume{12345678-0000-0000-0000-000000000000}"), 0u);
  EXPECT_EQ(p.LastError(), kErrorFileNotFound);
  const VolumeHandle h = p.OpenVolume(DevicePathOf(p, "C:\\"));
  ASSERT_NE(h, 0u);
  // One byte short of the 12-byte header plus a 1024-byte record.
  std::vector<uint8_t> small(12 + 1023);
  EXPECT_FALSE(p.NtfsFileRecord(h, 0, small));
  EXPECT_EQ(p.LastError(), kErrorInsufficientBuffer);
  p.CloseVolume(h);
  std::vector<uint8_t> out(12 + 1024);
  // After CloseVolume the same handle value is rejected.
  EXPECT_FALSE(p.NtfsFileRecord(h, 0, out));
  EXPECT_EQ(p.LastError(), kErrorInvalidHandle);

  // 9999 is a code with no known meaning; it still gets a non-empty text.
  for (uint32_t code : {kErrorAccessDenied, kErrorFileCorrupt, kErrorUnrecognizedVolume, 9999u}) {
    const std::string text = p.ErrorText(code);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
  }
}

TEST(PosixPlatformProblems, UnusableSourcesAreNamedWithTheirReason) {
  if (!HaveImage("basic.img")) return;
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteFile(dir / "text.img", std::vector<uint8_t>(1 << 20, 'x'));
  std::vector<uint8_t> damaged = ReadFile(FixtureImage("basic.img"));
  // Such a volume is still recognised as NTFS, so its problem says damaged instead of not NTFS.
  std::memset(&damaged[4 * 4096], 0, 1024);  // record 0 of the MFT (MFT at cluster 4)
  WriteFile(dir / "damaged.img", damaged);
  std::vector<uint8_t> emptyTable(1 << 20, 0);
  // A valid MBR whose only partition is FAT, so the image reports no NTFS partition rather than
  // not NTFS.
  emptyTable[510] = 0x55;
  emptyTable[511] = 0xAA;
  emptyTable[446 + 4] = 0x0C;  // one FAT partition at sector 64, 100 sectors long
  emptyTable[446 + 8] = 64;
  emptyTable[446 + 12] = 100;
  WriteFile(dir / "notable.img", emptyTable);

  PosixPlatform p({false,
                   {dir / "missing.img", dir.Path(), dir / "fifo", dir / "text.img",
                    dir / "damaged.img", dir / "notable.img"}});
  EXPECT_TRUE(p.Volumes().empty());
  EXPECT_EQ(p.LogicalDrives(), 0u);
  // Each of the six sources gives exactly one problem line.
  ASSERT_EQ(p.Problems().size(), 6u) << ::testing::PrintToString(p.Problems());
  EXPECT_TRUE(AnyProblemContains(p, dir / "missing.img", "no such file"));
  EXPECT_TRUE(AnyProblemContains(p, dir.Path() + ":", "directory"));
  EXPECT_TRUE(AnyProblemContains(p, dir / "fifo", "not an image file or block device"));
  EXPECT_TRUE(AnyProblemContains(p, dir / "text.img", "not an NTFS volume"));
  EXPECT_TRUE(AnyProblemContains(p, dir / "damaged.img", "damaged NTFS volume"));
  EXPECT_TRUE(AnyProblemContains(p, dir / "notable.img", "no NTFS partition"));
}

// Root reads everything, so the test drops to an unprivileged user in a child process.
TEST(PosixPlatformProblems, UnreadableSourceAsksForRoot) {
  if (!HaveImage("basic.img")) return;
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a file others may not read";
  TempDir dir;
  // The unprivileged child must be able to enter the directory while the copied file stays
  // readable only by its root owner.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  std::filesystem::copy_file(FixtureImage("basic.img"), dir / "secret.img");
  ASSERT_EQ(::chmod((dir / "secret.img").c_str(), 0600), 0);
  // Forking keeps the dropped privileges in the child; the parent stays root for cleanup.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, since after setuid a non-root process can no longer
    // change its group; exit code 3 marks a setup failure.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    PosixPlatform p({false, {dir / "secret.img"}});
    const bool asked = p.Volumes().empty() && p.Problems().size() == 1 &&
                       p.Problems()[0] == dir / "secret.img" + ": permission denied: run as root";
    ::_exit(asked ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A signal or crash in the child fails here instead of passing as exit code 0.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Mounted through ntfs-3g, an image's drive knows where its files are.
TEST(PosixPlatformMounts, MountPointOfAMountedImage) {
  if (!HaveImage("basic.img")) return;
  // Mounting through ntfs-3g needs root and the FUSE device.
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK) != 0) GTEST_SKIP() << "needs root and FUSE";
  TempDir dir;
  std::filesystem::create_directory(dir / "mnt");
  const std::string image = FixtureImage("basic.img");
  ASSERT_EQ(std::system(("ntfs-3g -o ro '" + image + "' '" + dir / "mnt" + "'").c_str()), 0);
  // The platform reads the mount table when it is built, so unmounting at once is enough and keeps
  // the mount from outliving a failed assertion below.
  PosixPlatform mounted({false, {image}});
  std::system(("umount '" + dir / "mnt" + "'").c_str());
  ASSERT_EQ(mounted.Volumes().size(), 1u);
  EXPECT_EQ(mounted.Volumes()[0].mountPoint, dir / "mnt");
  PosixPlatform unmounted({false, {image}});
  // Built after the unmount, the platform finds no mount point for the same image.
  EXPECT_EQ(unmounted.MountPoint("C:\\"), "");
}

}  // namespace
}  // namespace quarvel::test

namespace quarvel::test {
namespace {

// The system's own block devices come first; an image named as well still gets its drive.
TEST(PosixPlatformDrives, SystemDevicesComeBeforeNamedSources) {
  if (!HaveImage("basic.img")) return;
  // true adds the system's block devices ahead of the named image.
  PosixPlatform p({true, {FixtureImage("basic.img")}});
  ASSERT_FALSE(p.Volumes().empty()) << ::testing::PrintToString(p.Problems());
  const auto& last = p.Volumes().back();
  EXPECT_EQ(last.path, FixtureImage("basic.img"));
  // Letters run on from C without gaps, so with two system volumes the image is E.
  EXPECT_EQ(last.letter, char('C' + p.Volumes().size() - 1));
  for (const auto& v : p.Volumes()) {
    const std::string root = std::string(1, v.letter) + ":\\";
    // The removable flag alone picks the drive type.
    EXPECT_EQ(p.DriveType(root), v.removable ? kDriveRemovable : kDriveFixed);
  }
}

// The catalogue tests rely on bigdir.img holding a file and a directory whose $FILE_NAME
// ntfs-3g moved out of the base record; check with sleuthkit that it is so.
TEST(PosixPlatformFixtures, BigDirHasFileNamesInExtensionRecords) {
  if (!HaveImage("bigdir.img")) return;
  const std::string image = FixtureImage("bigdir.img");
  for (const char* path : {"/streamdir", "/frag/fragmented.bin"}) {
    SCOPED_TRACE(path);
    const std::string found = CommandText("ifind -n '" + std::string(path) + "' '" + image + "'");
    ASSERT_FALSE(found.empty());
    const long long base = std::stoll(found);
    // In istat's listing, the first line after the "Type: 48-" attribute that starts with "MFT
    // Entry: " names the record holding that $FILE_NAME; it must differ from the base record.
    const std::string stat = CommandText("istat '" + image + "' " + std::to_string(base));
    const auto at = stat.find("Type: 48-");
    ASSERT_NE(at, std::string::npos);
    const auto entry = stat.find("MFT Entry: ", at);
    ASSERT_NE(entry, std::string::npos);
    EXPECT_NE(std::stoll(stat.substr(entry + 11)), base);
  }
  // The shell substitution finds the record number of /many, and fls lists that directory.
  const std::string listing = CommandText("fls '" + image + "' $(ifind -n /many '" + image + "')");
  // fls puts each entry on its own line, so 30000 newlines mean 30000 entries.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 30000);
}

}  // namespace
}  // namespace quarvel::test
