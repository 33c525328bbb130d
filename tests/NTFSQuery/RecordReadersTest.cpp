// Record summary, record sizes and base records on synthetic records.
#include <gtest/gtest.h>

#include "support/SyntheticVolume.h"

namespace quarvel {
namespace {

using test::RecordBuilder;
using test::SyntheticVolume;

// These sentinel defaults show which outputs ReadRecordSummary actually wrote: parent and size are
// -1, attributes are 0xFFFF, and the name is "untouched".
struct Summary {
  bool isDirectory = false;
  bool isSystem = false;
  RecordSummary summary{-1, -1, 0xFFFF};
  std::u16string name = u"untouched";
};

// Each call opens a fresh volume. OpenVolume must succeed before reading, and CloseVolume runs
// afterwards.
Summary Summarize(SyntheticVolume& s, int64_t n) {
  auto v = s.Open();
  Summary out;
  EXPECT_TRUE(v->OpenVolume());
  v->ReadRecordSummary(n, out.isDirectory, out.isSystem, out.summary, out.name);
  v->CloseVolume();
  return out;
}

// The namespace numbers are 0 POSIX, 1 Win32, 2 DOS and 3 Win32-and-DOS. A non-DOS name beats a
// DOS name in either order, and among hard links the last non-DOS name wins. With no $FILE_NAME
// the fallback uses the record number. A DOS name alone writes nothing.
TEST(ReadRecordSummary, NameRules) {
  struct Case {
    const char* what;
    RecordBuilder record;
    std::u16string expected;
  } cases[] = {
      {"Win32 then DOS",
       RecordBuilder().FileName(u"Long Name.txt", 5, 1).FileName(u"LONGNA~1.TXT", 5, 2),
       u"\\Long Name.txt"},
      {"DOS then Win32",
       RecordBuilder().FileName(u"LONGNA~1.TXT", 5, 2).FileName(u"Long Name.txt", 5, 1),
       u"\\Long Name.txt"},
      {"Win32 and DOS", RecordBuilder().FileName(u"SHORT.TXT", 5, 3), u"\\SHORT.TXT"},
      {"POSIX", RecordBuilder().FileName(u"posix:name", 5, 0), u"\\posix:name"},
      {"hard links: the last non-DOS name",
       RecordBuilder().FileName(u"first", 5, 1).FileName(u"second", 5, 0), u"\\second"},
      {"non-Latin", RecordBuilder().FileName(u"Отчёт 报告", 5, 1), u"\\Отчёт 报告"},
      {"no $FILE_NAME", RecordBuilder().StandardInformation(0).ResidentData(5),
       u"\\$### ID=1234 ###"},
      {"DOS name only keeps the name", RecordBuilder().FileName(u"DOS.TXT", 5, 2), u"untouched"},
  };
  for (Case& c : cases) {
    SyntheticVolume s;
    s.Put(1234, c.record);
    EXPECT_EQ(Summarize(s, 1234).name, c.expected) << c.what;
  }
}

// Parent 77 comes from the $FILE_NAME. The attributes combine the $STANDARD_INFORMATION flags and
// the $FILE_NAME flags: 0x20 | 0x800 = 0x820. The size is taken from $DATA (300), not from the
// $FILE_NAME's 4000. A directory without $DATA reports size 0 despite its 8192. A nameless record
// still gets parent 5.
TEST(ReadRecordSummary, ParentSizeAndAttributes) {
  SyntheticVolume s;
  s.Put(40, RecordBuilder()
                .StandardInformation(0x20)
                .FileName(u"a", 77, 1, 0x800, 4096, 4000)
                .ResidentData(300));
  s.Put(41, RecordBuilder().StandardInformation(0x1).FileName(u"b", 78).NonResidentData(123456789));
  s.Put(42,
        RecordBuilder().Directory().StandardInformation(0x10).FileName(u"d", 5, 1, 0, 8192, 8192));
  s.Put(43, RecordBuilder().StandardInformation(0x20).ResidentData(7));

  Summary a = Summarize(s, 40);
  EXPECT_EQ(a.summary.ParentRecordNumber, 77);  // sequence bits masked off
  EXPECT_EQ(a.summary.DataSize, 300);
  EXPECT_EQ(a.summary.Attributes, 0x820u);
  EXPECT_FALSE(a.isDirectory);

  Summary b = Summarize(s, 41);
  EXPECT_EQ(b.summary.DataSize, 123456789);
  EXPECT_EQ(b.summary.Attributes, 0x1u);

  Summary d = Summarize(s, 42);
  EXPECT_TRUE(d.isDirectory);
  EXPECT_EQ(d.summary.DataSize, 0);  // no $DATA: the $FILE_NAME's size does not survive

  Summary nameless = Summarize(s, 43);
  EXPECT_EQ(nameless.summary.ParentRecordNumber, 5);
  EXPECT_EQ(nameless.summary.DataSize, 7);
}

// The system flag is set for records below 16 except 5, so 16 and 17 are not system records.
TEST(ReadRecordSummary, SystemFlagForMetadataRecordsButTheRoot) {
  for (int64_t n : {0, 1, 4, 5, 6, 11, 15, 16, 17}) {
    SyntheticVolume s;
    s.Put(n, RecordBuilder().FileName(u"x", 5));
    EXPECT_EQ(Summarize(s, n).isSystem, n < 16 && n != 5) << n;
  }
}

// Extension 50 takes base 3's name, and its system flag follows 3. Extension 51's base 30 has no
// name, so the fallback shows 51, the number that was asked for. In enumeration, by contrast, the
// base number appears.
TEST(ReadRecordSummary, ExtensionRecordsAreFollowedToTheirBase) {
  SyntheticVolume s;
  s.Put(3, RecordBuilder().FileName(u"$Volume", 5));
  s.Put(30, RecordBuilder().StandardInformation(0).ResidentData(9));  // base without a name
  s.Put(50, RecordBuilder().Base(3).NonResidentData(100));
  s.Put(51, RecordBuilder().Base(30).NonResidentData(100));
  Summary ext = Summarize(s, 50);
  EXPECT_EQ(ext.name, u"\\$Volume");
  EXPECT_TRUE(ext.isSystem);                              // decided on the base record's number
  EXPECT_EQ(Summarize(s, 51).name, u"\\$### ID=51 ###");  // the number asked for
}

// Records 61 (bad signature) and 62 (pointing back at 60) give each case a broken base and a
// circular one. In every case only Attributes changes, to 0, while name, parent and size keep
// their sentinels.
TEST(ReadRecordSummary, UnreadableRecordsChangeOnlyTheAttributes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"bad signature", RecordBuilder().Signature("BAAD").FileName(u"x", 9).Build()},
      {"first attribute at 1024", RecordBuilder().FirstAttribute(1024).Build()},
      {"base reference to a broken record", RecordBuilder().Base(61).Build()},
      {"base references in a circle", RecordBuilder().Base(62).Build()},
  };
  for (Case& c : cases) {
    SyntheticVolume s;
    s.PutBytes(60, c.bytes);
    s.PutBytes(61, RecordBuilder().Signature("BAAD").Build());
    s.Put(62, RecordBuilder().Base(60));
    Summary out = Summarize(s, 60);
    EXPECT_EQ(out.name, u"untouched") << c.what;
    EXPECT_EQ(out.summary.ParentRecordNumber, -1) << c.what;
    EXPECT_EQ(out.summary.DataSize, -1) << c.what;
    EXPECT_EQ(out.summary.Attributes, 0u) << c.what;
  }
}

// Record 25 is not in use, so the fetch returns record 20. That record must be left unparsed, so
// no name is written.
TEST(ReadRecordSummary, SubstitutedRecordIsNotParsed) {
  SyntheticVolume s;
  s.File(20, u"lower", 5);
  Summary out = Summarize(s, 25);  // not in use: the fetch hands over record 20
  EXPECT_EQ(out.name, u"untouched");
}

// A $FILE_NAME with both sizes nonzero decides the result, and the $DATA size is ignored. A zero
// allocated size lets $DATA overwrite. With neither attribute present, the caller's -7 is left
// unchanged.
TEST(ReadRecordSizes, StopRule) {
  struct Case {
    const char* what;
    RecordBuilder record;
    int64_t expected;
  } cases[] = {
      {"$FILE_NAME with both sizes decides",
       RecordBuilder().FileName(u"f", 5, 1, 0, 8192, 5000).NonResidentData(99999), 5000},
      {"zero $FILE_NAME sizes: the resident $DATA",
       RecordBuilder().FileName(u"f", 5, 1, 0, 0, 0).ResidentData(300), 300},
      {"real size without allocated size: $DATA overwrites",
       RecordBuilder().FileName(u"f", 5, 1, 0, 0, 77).NonResidentData(4444), 4444},
      {"only $DATA", RecordBuilder().NonResidentData(12345), 12345},
      {"neither: unchanged", RecordBuilder().StandardInformation(0), -7},
  };
  for (Case& c : cases) {
    SyntheticVolume s;
    s.Put(70, c.record);
    auto v = s.Open();
    ASSERT_TRUE(v->OpenVolume());
    int64_t size = -7;
    v->ReadRecordSizes(70, size);
    EXPECT_EQ(size, c.expected) << c.what;
    v->CloseVolume();
  }
}

// The call returns the record it fetched and sets base. A base record is its own base, and
// extension 41's base is 40. The second argument to Base does not show in the result.
TEST(FetchRecordBase, BaseOfBaseAndExtensionRecords) {
  SyntheticVolume s;
  s.File(40, u"base", 5);
  s.Put(41, RecordBuilder().Base(40, 7).NonResidentData(1));
  auto v = s.Open();
  ASSERT_TRUE(v->OpenVolume());
  int64_t base = -1;
  EXPECT_EQ(v->FetchRecordBase(40, base), 40);
  EXPECT_EQ(base, 40);
  EXPECT_EQ(v->FetchRecordBase(41, base), 41);
  EXPECT_EQ(base, 40);
  v->CloseVolume();
}

}  // namespace
}  // namespace quarvel
