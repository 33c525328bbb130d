// The enumeration, path and fragment passes on synthetic volumes.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/SyntheticVolume.h"

namespace quarvel {
namespace {

using test::ProgressSpy;
using test::RecordBuilder;
using test::SyntheticVolume;

// Keeps the volume and the catalogue after the three passes have run, together with the progress
// values the spy recorded, stored separately for the enumeration pass and the fragment pass.
struct Scan {
  std::unique_ptr<TNTFSVolume> volume;
  TFileIDs files;
  std::vector<double> enumerationProgress;
  std::vector<double> fragmentProgress;

  // FindRecord returns -1 for a record number the catalogue lacks, and that case becomes nullptr.
  // Any other result points into Items, so the pointer is only valid while the catalogue does not
  // grow.
  const TFileID* Find(int64_t record) const {
    const int32_t at = files.FindRecord(int32_t(record));
    return at < 0 ? nullptr : &files.Items[at];
  }
  // Hands FindRecord's result straight to Path, so the tests call this only for records they
  // expect the scan to have found.
  std::u16string PathOf(int64_t record) const {
    return files.Path(files.FindRecord(int32_t(record)));
  }
};

// Runs the passes in a fixed order: enumeration, then BuildPaths, then CountFragments. The path
// tests depend on BuildPaths having run. Clearing seen between the passes keeps the enumeration
// values out of the fragment values.
Scan RunScan(SyntheticVolume& s) {
  Scan scan;
  scan.volume = s.Open();
  const TNTFSVolume* observed = scan.volume.get();
  ProgressSpy spy(observed);
  scan.volume->EnumerateFiles(scan.files, spy);
  scan.enumerationProgress = spy.seen;
  spy.seen.clear();
  scan.files.BuildPaths();
  scan.volume->CountFragments(scan.files, spy);
  scan.fragmentProgress = spy.seen;
  return scan;
}

// Lists record numbers in catalogue order, not sorted.
std::vector<int64_t> RecordNumbers(const TFileIDs& files) {
  std::vector<int64_t> out;
  for (int32_t i = 0; i < files.Count; ++i) out.push_back(files.Items[i].RecordNumber);
  return out;
}

// Record i is expected at index i for 0 to 40. The metadata records fill 0 to 15, so the catalogue
// has no gaps, no duplicates and is ascending. Enumeration must end at 100, report no Problem and
// leave no handle open.
TEST(EnumerateFiles, OneEntryPerRecordInUseInAscendingOrder) {
  SyntheticVolume s;
  s.Metadata();
  for (int64_t n = 16; n <= 40; ++n) s.File(n, u"f" + Utf16Decimal(n), 5);
  Scan scan = RunScan(s);
  ASSERT_EQ(scan.files.Count, 41);
  for (int32_t i = 0; i < 41; ++i) EXPECT_EQ(scan.files.Items[i].RecordNumber, i);
  EXPECT_EQ(scan.enumerationProgress.back(), 100.0);
  EXPECT_TRUE(scan.volume->Problem.empty());
  EXPECT_TRUE(s.platform.openHandles.empty());
}

// The 18 entries are the 16 metadata records plus 99 and 200. The loop checks that no record from
// 100 to 198 was ever requested. Only 199 is asked, and its fetch returns 99, so the walk skips
// the unused range.
TEST(EnumerateFiles, AGapCostsOneExtraFetch) {
  SyntheticVolume s;
  s.Metadata();
  s.File(99, u"below", 5);
  s.File(200, u"above", 5);
  Scan scan = RunScan(s);
  EXPECT_EQ(RecordNumbers(scan.files).size(), 18u);
  EXPECT_NE(scan.Find(99), nullptr);
  EXPECT_EQ(scan.Find(150), nullptr);
  const auto& asked = s.platform.asked;
  for (int64_t n = 100; n < 199; ++n) EXPECT_EQ(std::count(asked.begin(), asked.end(), n), 0) << n;
  // 199 is asked once by the enumeration; the fetch answers with 99.
  EXPECT_GE(std::count(asked.begin(), asked.end(), 199), 1);
}

// The expected categories are 4 for records 0, 5 and 20 (20 is an extension of record 0), 6 for
// 11, 2 for the directory and 1 for the file.
TEST(EnumerateFiles, CategoriesAndExtensionRecords) {
  SyntheticVolume s;
  s.Metadata();
  s.Put(20, RecordBuilder().Base(0, 1).NonResidentData(1));  // extension of $MFT
  s.Dir(40, u"dir", 5);
  s.File(41, u"file", 40, 500);
  // The $FILE_NAME's last size argument is 8000, and that is the value expected as DataSize, not
  // 9000.
  s.Put(42, RecordBuilder().Base(41).FileName(u"file", 40, 1, 0, 9000, 8000).NonResidentData(1));
  s.Put(43, RecordBuilder().Base(41).StandardInformation(0));  // neither name nor data
  Scan scan = RunScan(s);
  EXPECT_EQ(scan.Find(0)->Category, 4);
  EXPECT_EQ(scan.Find(5)->Category, 4);
  EXPECT_EQ(scan.Find(11)->Category, 6);
  EXPECT_EQ(scan.Find(20)->Category, 4);
  EXPECT_EQ(scan.Find(40)->Category, 2);
  EXPECT_EQ(scan.Find(41)->Category, 1);

  const TFileID* ext = scan.Find(42);
  EXPECT_EQ(ext->BaseRecordNumber, 41);
  EXPECT_EQ(ext->Name, u"\\file");
  EXPECT_EQ(ext->ParentRecordNumber, 40);
  EXPECT_EQ(ext->DataSize, 8000);           // its own size
  // Record 43 has no name and no data of its own, so it keeps base 41's size and path. Record 42
  // reports its own values but still resolves through base 41's parent, directory 40.
  EXPECT_EQ(scan.Find(43)->DataSize, 500);  // the base record's size remains
  EXPECT_EQ(scan.PathOf(42), u"\\dir\\file");
  EXPECT_EQ(scan.PathOf(43), u"\\dir\\file");
}

// Base 31 fails its signature check. Its extension 32 gets a fallback name built from the base
// number 31, parent 5, and its own size 77. Record 33 is processed just before 32, and none of its
// values may carry over.
TEST(EnumerateFiles, UnreadableBaseRecordGetsClearedValues) {
  SyntheticVolume s;
  s.Metadata();
  s.File(30, u"named", 5, 10);
  s.PutBytes(31, RecordBuilder().Signature("BAAD").Build());
  s.Put(32, RecordBuilder().Base(31).NonResidentData(77));
  s.File(33, u"previous", 5, 10);  // handled just before 32 on the way down
  Scan scan = RunScan(s);
  const TFileID* orphanExtension = scan.Find(32);
  ASSERT_NE(orphanExtension, nullptr);
  EXPECT_EQ(orphanExtension->Name, u"\\$### ID=31 ###");
  EXPECT_EQ(orphanExtension->ParentRecordNumber, 5);
  EXPECT_EQ(scan.PathOf(32), u"\\$### ID=31 ###");
  EXPECT_EQ(orphanExtension->DataSize, 77);
}

TEST(EnumerateFiles, ATornRecordDoesNotEndTheWalk) {
  SyntheticVolume s;
  s.Metadata();
  for (int64_t n = 16; n < 30; ++n) s.File(n, u"f" + Utf16Decimal(n), 5);
  s.platform.drives['C'].failingRecords = {25};
  Scan scan = RunScan(s);
  // 16 metadata records plus 14 files gives 30. One unreadable record removes only itself, so 29
  // remain.
  EXPECT_EQ(scan.files.Count, 29);  // everything but record 25
  EXPECT_NE(scan.Find(16), nullptr);
  EXPECT_EQ(scan.Find(25), nullptr);
}

// Record 16 is the highest record, so in the "last record unreadable" case the first fetch of the
// walk fails. Unlike record 25 in the test above, this stops the pass: no entries and no progress,
// but a Problem is set and no handles stay open.
TEST(EnumerateFiles, VolumesThatCannotBeReadRunNoPass) {
  struct Case {
    const char* what;
    void (*prepare)(test::FakeDrive&);
  } cases[] = {
      {"not NTFS", [](test::FakeDrive& d) { d.fileSystem = "exFAT"; }},
      {"cannot be opened", [](test::FakeDrive& d) { d.openFails = true; }},
      {"no volume data", [](test::FakeDrive& d) { d.volumeDataFails = true; }},
      {"last record unreadable", [](test::FakeDrive& d) { d.failingRecords = {16}; }},
  };
  // Each case builds a fresh volume, so one case's drive changes cannot leak into the next.
  for (const Case& c : cases) {
    SyntheticVolume s;
    s.Metadata();
    s.File(16, u"x", 5);
    c.prepare(s.platform.drives['C']);
    Scan scan = RunScan(s);
    EXPECT_EQ(scan.files.Count, 0) << c.what;
    EXPECT_FALSE(scan.volume->Problem.empty()) << c.what;
    EXPECT_TRUE(scan.enumerationProgress.empty()) << c.what;
    EXPECT_TRUE(s.platform.openHandles.empty()) << c.what;
  }
}

// Directory 40 has a DOS name (namespace 2) and a Win32 name (namespace 1) in extension 41, and
// the Win32 one is expected. Record 50's name comes only from extension 60. The child paths
// through 40 prove the name was found before BuildPaths ran.
TEST(EnumerateFiles, NameFromAnExtensionRecord) {
  SyntheticVolume s;
  s.Metadata();
  // Directory 40 and file 50 keep their $FILE_NAME only in an extension record.
  s.Put(40, RecordBuilder().Directory().StandardInformation(0x10).NonResident(0xA0, 4096,
                                                                              {0x11, 1, 9}));
  s.Put(41, RecordBuilder()
                .Base(40)
                .FileName(u"BIGDIR~1", 5, 2)
                .FileName(u"Big Directory", 5, 1, 0x10000000));
  s.Put(50, RecordBuilder().StandardInformation(0x20).NonResidentData(5000));
  s.Put(60, RecordBuilder().Base(50).FileName(u"data.bin", 40, 1, 0x800));
  s.File(70, u"child.txt", 40);
  s.Put(80, RecordBuilder().StandardInformation(0x20).ResidentData(3));  // really nameless
  Scan scan = RunScan(s);
  EXPECT_EQ(scan.PathOf(40), u"\\Big Directory");
  EXPECT_EQ(scan.PathOf(41), u"\\Big Directory");
  EXPECT_EQ(scan.PathOf(70), u"\\Big Directory\\child.txt");
  EXPECT_EQ(scan.PathOf(50), u"\\Big Directory\\data.bin");
  EXPECT_EQ(scan.PathOf(60), u"\\Big Directory\\data.bin");
  // The flags passed in record 60's $FILE_NAME are expected on base record 50's entry.
  EXPECT_TRUE(scan.Find(50)->Attributes & kFileAttributeCompressed);
  // Record 80 has no $FILE_NAME anywhere, so its fallback uses its own number.
  EXPECT_EQ(scan.PathOf(80), u"\\$### ID=80 ###");
}

// Count tracks the entries added, while Items.size() is the capacity. The 1001st Add grows the
// capacity from 1000 to 2000, and the unused slots are zero-filled.
TEST(TFileIDs, AddGrowsInStepsOfAThousand) {
  TFileIDs files;
  for (int i = 0; i < 1000; ++i) files.Add(i, i, u"\\x", 1, RecordSummary{5, 1, 0});
  EXPECT_EQ(files.Items.size(), 1000u);
  files.Add(1000, 1000, u"\\y", 1, RecordSummary{5, 1, 0});
  EXPECT_EQ(files.Count, 1001);
  EXPECT_EQ(files.Items.size(), 2000u);
  EXPECT_EQ(files.Items[1500].RecordNumber, 0);  // new slots are zero
}

// Reverse on an empty catalogue leaves FindRecord returning -1. Entries are added in descending
// order and reversed to ascending, the same way a downward enumeration would produce them.
// FindRecord returns -1 for a number between entries, above the last entry, and for a negative
// number.
TEST(TFileIDs, ReverseAndFindRecord) {
  TFileIDs files;
  files.Reverse();
  EXPECT_EQ(files.FindRecord(0), -1);
  for (int64_t n : {40, 30, 20, 10, 0}) files.Add(n, n, u"\\x", 1, RecordSummary{});
  files.Reverse();
  EXPECT_EQ(RecordNumbers(files), (std::vector<int64_t>{0, 10, 20, 30, 40}));
  EXPECT_EQ(files.FindRecord(40), 4);
  EXPECT_EQ(files.FindRecord(0), 0);
  EXPECT_EQ(files.FindRecord(20), 2);
  EXPECT_EQ(files.FindRecord(15), -1);
  EXPECT_EQ(files.FindRecord(99), -1);
  EXPECT_EQ(files.FindRecord(-1), -1);
}

// Record 5 names itself as parent and counts as the root, while self-parented 37 is treated as
// broken. A missing parent (999), a two-record loop and a self-loop all get the kOrphanMarker
// prefix. Paths stop at the loop: 34 shows only loopA. Children of a broken chain inherit the
// prefix followed by their own chain.
TEST(BuildPaths, FollowsParentsAndMarksBrokenChains) {
  TFileIDs files;
  auto add = [&](int64_t n, int64_t parent, const std::u16string& name) {
    files.Add(n, n, name, 1, RecordSummary{parent, 0, 0});
  };
  add(5, 5, u"\\.");
  add(30, 5, u"\\Users");
  add(31, 30, u"\\me");
  add(32, 31, u"\\notes.txt");
  add(33, 999, u"\\lost.txt");  // parent not in the catalogue
  add(34, 35, u"\\loopA");      // 34 and 35 point at each other
  add(35, 34, u"\\loopB");
  add(36, 34, u"\\inside-loop.txt");
  add(37, 37, u"\\self");
  add(38, 33, u"\\under-lost.txt");
  files.BuildPaths();
  auto path = [&](int64_t n) { return files.Path(files.FindRecord(int32_t(n))); };
  const std::u16string orphan = kOrphanMarker;
  EXPECT_EQ(path(5), u"\\.");
  EXPECT_EQ(path(30), u"\\Users");
  EXPECT_EQ(path(32), u"\\Users\\me\\notes.txt");
  EXPECT_EQ(path(33), orphan + u"\\lost.txt");
  EXPECT_EQ(path(38), orphan + u"\\lost.txt\\under-lost.txt");
  EXPECT_EQ(path(34), orphan + u"\\loopA");
  EXPECT_EQ(path(35), orphan + u"\\loopB");
  EXPECT_EQ(path(36), orphan + u"\\loopA\\inside-loop.txt");
  EXPECT_EQ(path(37), orphan + u"\\self");
}

TEST(CountFragments, CountsRunsAndMergesGroups) {
  SyntheticVolume s;
  s.Metadata();
  s.File(20, u"resident.txt", 5, 300);
  s.Put(21, RecordBuilder()
                .StandardInformation(0)
                .FileName(u"sparse.bin", 5)
                .NonResidentData(1 << 20, {0x11, 4, 0x20, 0x01, 0x08, 0x11, 2, 0x10, 0x01, 0x10}));
  s.Put(22, RecordBuilder()
                .Directory()
                .StandardInformation(0x10)
                .FileName(u"dir", 5)
                .NonResident(0xA0, 8192, {0x11, 1, 0x30, 0x11, 1, 0x05})  // index allocation
                .NonResident(0xB0, 8, {0x11, 1, 0x40}));                  // bitmap
  // File 30 with two extension records: 1 + 3 + 2 fragments, largest size in 32.
  s.Put(30, RecordBuilder()
                .StandardInformation(0)
                .FileName(u"big.vhd", 5)
                .NonResident(kAttrAttributeList, 100, {0x11, 1, 0x50})
                .NonResidentData(1000, {0x11, 1, 0x60}));
  s.Put(31, RecordBuilder().Base(30).NonResidentData(2000, {0x11, 1, 1, 0x11, 1, 1, 0x11, 1, 1}));
  s.Put(32, RecordBuilder().Base(30).NonResidentData(9000, {0x11, 1, 2, 0x11, 1, 2}));
  Scan scan = RunScan(s);

  // A resident file has no fragments, and its GroupSize is its data size, 300.
  EXPECT_EQ(scan.Find(20)->FragmentCount, 0);
  EXPECT_EQ(scan.Find(20)->GroupSize, 300);
  // Per the expectations, sparse runs count nothing. Directory 22's three fragments are the index
  // allocation runs plus the bitmap run added together.
  EXPECT_EQ(scan.Find(21)->TotalFragments, 2);  // sparse runs count nothing
  EXPECT_EQ(scan.Find(22)->TotalFragments, 3);
  EXPECT_EQ(scan.Find(30)->FragmentCount, 2);  // attribute list and data
  // Exactly one record of group 30, 31, 32 carries the totals: 2 + 3 + 2 = 7 fragments and the
  // largest size, 9000. The other two have both values at zero, and the test does not depend on
  // which record is the head.
  int heads = 0;
  for (int64_t n : {30, 31, 32}) {
    const TFileID* e = scan.Find(n);
    if (e->TotalFragments == 0 && e->GroupSize == 0) continue;
    ++heads;
    EXPECT_EQ(e->GroupSize, 9000);
    EXPECT_EQ(e->TotalFragments, 7);
  }
  EXPECT_EQ(heads, 1);

  // One progress value is expected per catalogue entry, running from 0 to 100 without going down.
  ASSERT_FALSE(scan.fragmentProgress.empty());
  EXPECT_EQ(scan.fragmentProgress.size(), size_t(scan.files.Count));
  EXPECT_EQ(scan.fragmentProgress.front(), 0.0);
  EXPECT_EQ(scan.fragmentProgress.back(), 100.0);
  EXPECT_TRUE(std::is_sorted(scan.fragmentProgress.begin(), scan.fragmentProgress.end()));
}

// An empty catalogue must pass through unchanged. A single entry must end with progress at 100 and
// a GroupSize equal to its summary DataSize of 100. The RecordSummary fields are parent, size and
// attributes.
TEST(CountFragments, EmptyAndSingleEntryCatalogues) {
  SyntheticVolume s;
  s.File(0, u"$MFT", 5);
  auto v = s.Open();
  const TNTFSVolume* observed = v.get();
  ProgressSpy spy(observed);
  TFileIDs empty;
  v->CountFragments(empty, spy);
  EXPECT_EQ(empty.Count, 0);
  TFileIDs one;
  one.Add(0, 0, u"\\$MFT", 4, RecordSummary{5, 100, 0});
  v->CountFragments(one, spy);
  EXPECT_EQ(v->Progress, 100.0);
  EXPECT_EQ(one.Items[0].GroupSize, 100);
}

TEST(SortByBaseRecord, OrdersPositionsByBaseRecord) {
  SyntheticVolume s;
  auto v = s.Open();
  TFileIDs files;
  // Each entry's record number equals its position, so order holds positions, and equal bases test
  // ties.
  for (int64_t base : {7, 3, 7, 1, 3, 9, 1}) files.Add(files.Count, base, u"\\x", 1, {});
  TCardinalArray order;
  v->SortByBaseRecord(files, order);
  std::vector<int64_t> bases;
  for (uint32_t p : order) bases.push_back(files.Items[p].BaseRecordNumber);
  EXPECT_EQ(bases, (std::vector<int64_t>{1, 1, 3, 3, 7, 7, 9}));
  std::vector<uint32_t> sorted(order.begin(), order.end());
  std::sort(sorted.begin(), sorted.end());
  // After sorting, order must contain every position exactly once.
  EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace quarvel
