// Attribute inventory and data-run decoding on synthetic records, malformed ones included.
#include <gtest/gtest.h>

#include <random>

#include "support/SyntheticVolume.h"

namespace quarvel {
namespace {

using test::RecordBuilder;
using test::SyntheticVolume;

// Lists record n's attributes into a TAttributes that already holds one entry and returns each
// listed attribute's resident flag in order. Because of that entry, an empty result shows that
// ReadAttributes cleared the array.
std::vector<bool> Inventory(SyntheticVolume& s, int64_t n) {
  auto v = s.Open();
  EXPECT_TRUE(v->OpenVolume());
  TAttributes a;
  a.Add(true);  // stale content must go
  v->ReadAttributes(n, a);
  v->CloseVolume();
  std::vector<bool> out;
  for (int32_t i = 0; i < a.Count; ++i) out.push_back(a.Items[i].Resident);
  return out;
}

// Returns the runs decoded for the attribute at the given position in record n. A placeholder run
// is added first, so an empty result means the old runs were cleared and nothing was decoded.
std::vector<TDataRun> Runs(SyntheticVolume& s, int64_t n, uint8_t position) {
  auto v = s.Open();
  EXPECT_TRUE(v->OpenVolume());
  TDataRuns r;
  r.Add(false, 1, 1);
  v->ReadDataRuns(position, r, n);
  v->CloseVolume();
  // Only the first Count items are returned, since Items can hold more slots than entries.
  return {r.Items.begin(), r.Items.begin() + r.Count};
}

// A record with $STANDARD_INFORMATION, $FILE_NAME and a non-resident $DATA with these runs.
RecordBuilder WithRuns(const std::vector<uint8_t>& runs) {
  return RecordBuilder().StandardInformation(0).FileName(u"f", 5).NonResident(kAttrData, 1, runs);
}

// Record 23's first attribute offset points past its attributes, and record 24 carries a different
// signature; both must list nothing.
TEST(ReadAttributes, ListsEveryAttributeInRecordOrder) {
  SyntheticVolume s;
  s.Put(20, RecordBuilder().StandardInformation(0).FileName(u"f", 5).NonResidentData(1));
  s.Put(21, RecordBuilder().FileName(u"LONG~1", 5, 2).FileName(u"long name", 5, 1));
  s.Put(22, RecordBuilder());  // only the end marker
  s.PutBytes(23, RecordBuilder().FirstAttribute(1024).Build());
  s.PutBytes(24, RecordBuilder().Signature("BAAD").StandardInformation(0).Build());
  EXPECT_EQ(Inventory(s, 20), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Inventory(s, 21), (std::vector<bool>{true, true}));
  EXPECT_TRUE(Inventory(s, 22).empty());
  EXPECT_TRUE(Inventory(s, 23).empty());
  EXPECT_TRUE(Inventory(s, 24).empty());
  EXPECT_TRUE(Inventory(s, 25).empty());  // not in use: record 24 arrives instead
}

// An odd offset deep inside a 4096-byte record must still be walked from exactly there.
TEST(ReadAttributes, FirstAttributeAt1023IsWalked) {
  SyntheticVolume s(4096);
  s.Put(20, RecordBuilder(4096).FirstAttribute(1023).StandardInformation(0).NonResidentData(5));
  EXPECT_EQ(Inventory(s, 20), (std::vector<bool>{true, false}));
}

// Eleven adds take the capacity from 10 to 20 slots, while Count stays at the number of entries
// actually added.
TEST(ReadAttributes, GrowsInStepsOfTen) {
  TAttributes a;
  for (int i = 0; i < 11; ++i) a.Add(true);
  EXPECT_EQ(a.Count, 11);
  EXPECT_EQ(a.Items.size(), 20u);
}

// Each case's bytes become the run list of a $DATA at attribute position 2, and the decoded LCN,
// cluster count and sparse flag must match run for run.
TEST(ReadDataRuns, DecodesRunLists) {
  struct Case {
    const char* what;
    std::vector<uint8_t> runs;
    std::vector<TDataRun> expected;
  } cases[] = {
      {"two runs, negative second offset",
       {0x21, 0x18, 0x34, 0x56, 0x11, 0x10, 0xF0},
       {{22068, 24, false}, {22052, 16, false}}},
      {"sparse run keeps the running number",
       {0x11, 0x04, 0x20, 0x01, 0x08, 0x11, 0x02, 0x10},
       {{32, 4, false}, {32, 8, true}, {48, 2, false}}},
      {"sparse at the start", {0x01, 0x08}, {{0, 8, true}}},
      {"three bytes FF are -1",
       {0x11, 0x01, 0x10, 0x31, 0x01, 0xFF, 0xFF, 0xFF},
       {{16, 1, false}, {15, 1, false}}},
      {"eight bytes FF are -1",
       {0x11, 0x01, 0x10, 0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {{16, 1, false}, {15, 1, false}}},
      {"7F is +127", {0x11, 0x01, 0x7F}, {{127, 1, false}}},
      {"five-byte length",
       {0x15, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
       {{1, (uint64_t(1) << 40) - 1, false}}},
      {"begins with 0", {0x00, 0x11, 0x01, 0x01}, {}},
  };
  // A new volume for each case keeps one case's record from affecting the next.
  for (Case& c : cases) {
    SyntheticVolume s;
    s.Put(30, WithRuns(c.runs));
    const auto runs = Runs(s, 30, 2);
    ASSERT_EQ(runs.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].LCN, c.expected[i].LCN) << c.what << " run " << i;
      EXPECT_EQ(runs[i].ClusterCount, c.expected[i].ClusterCount) << c.what << " run " << i;
      EXPECT_EQ(runs[i].Sparse, c.expected[i].Sparse) << c.what << " run " << i;
    }
  }
}

// Positions count every attribute in the record, resident ones included, so the non-resident $DATA
// is found only at position 2.
TEST(ReadDataRuns, PositionsCountEveryAttribute) {
  SyntheticVolume s;
  s.Put(30, WithRuns({0x11, 0x05, 0x10}));
  EXPECT_EQ(Runs(s, 30, 2).size(), 1u);  // $DATA is the third attribute
  EXPECT_TRUE(Runs(s, 30, 0).empty());   // resident
  EXPECT_TRUE(Runs(s, 30, 1).empty());   // resident
  EXPECT_TRUE(Runs(s, 30, 3).empty());   // the end marker has no position
  EXPECT_TRUE(Runs(s, 30, 200).empty());
  EXPECT_TRUE(Runs(s, 31, 2).empty());  // substituted fetch
}

// Attribute bytes with a given length field, for malformed records.
std::vector<uint8_t> RawAttribute(uint32_t type, uint32_t length, size_t bytes, uint8_t form = 0) {
  // Only the type, the length field and the form byte are set, and the rest stays zero whatever
  // the length field claims.
  std::vector<uint8_t> a(bytes, 0);
  RecordBuilder::Set32(a, 0, type);
  RecordBuilder::Set32(a, 4, length);
  a[8] = form;
  return a;
}

// Each malformed record must stop the attribute walk after the given number of entries and yield
// no runs at positions 0 to 3. The summary and size readers must also return without leaving the
// record.
TEST(MalformedRecords, WalksStopInsideTheRecord) {
  std::vector<uint8_t> nameTooLong = RecordBuilder().FileName(u"abc", 5).Build();
  nameTooLong[56 + 24 + kFileNameLength] = 200;  // 200 characters in a 3-character value

  std::vector<uint8_t> noEnd = RecordBuilder().StandardInformation(0).Build(false);
  for (size_t i = RecordBuilder().StandardInformation(0).Offset(); i < noEnd.size(); ++i)
    noEnd[i] = 0x41;  // garbage instead of an end marker

  std::vector<uint8_t> runsPastAttribute = RecordBuilder().NonResident(kAttrData, 1, {}).Build();
  // The run list starts at the attribute's last byte and claims 8 + 8 bytes.
  RecordBuilder::Set16(runsPastAttribute, 56 + kAttrMappingPairsOffset, 71);
  runsPastAttribute[56 + 71] = 0x88;

  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    size_t attributes;  // inventory entries before the walk stops
  } cases[] = {
      {"zero length", RecordBuilder().StandardInformation(0).Raw(RawAttribute(0x80, 0, 32)).Build(),
       1},
      {"length past the end",
       RecordBuilder().StandardInformation(0).Raw(RawAttribute(0x80, 5000, 32)).Build(), 1},
      {"length below a header",
       RecordBuilder().StandardInformation(0).Raw(RawAttribute(0x80, 8, 32)).Build(), 1},
      {"first attribute in the last bytes", RecordBuilder().FirstAttribute(1020).Build(false), 0},
      {"no end marker", noEnd, 1},
      {"name past its attribute", nameTooLong, 1},
      {"run list past its attribute", runsPastAttribute, 1},
      {"header nibble above 8", WithRuns({0x19, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9}).Build(), 3},
  };
  // The runs are checked at positions 0 to 3 for every case, so a walk that went past the damage
  // would show up as a run.
  for (Case& c : cases) {
    SyntheticVolume s;
    s.PutBytes(40, c.record);
    EXPECT_EQ(Inventory(s, 40).size(), c.attributes) << c.what;
    for (uint8_t p = 0; p < 4; ++p) EXPECT_TRUE(Runs(s, 40, p).empty()) << c.what;
    auto v = s.Open();
    ASSERT_TRUE(v->OpenVolume());
    bool dir = false, sys = false;
    RecordSummary summary;
    std::u16string name;
    v->ReadRecordSummary(40, dir, sys, summary, name);  // must simply return
    int64_t size = 0;
    v->ReadRecordSizes(40, size);
    v->CloseVolume();
  }
}

// Two thousand rounds each overwrite 1 to 8 random bytes among the first 400 of a valid record and
// then run every reader on it; the fixed seed makes any failing round repeatable.
TEST(MalformedRecords, RandomMutationsNeverEscapeTheRecord) {
  const std::vector<uint8_t> valid =
      RecordBuilder()
          .StandardInformation(0x20)
          .FileName(u"mutant file name", 77, 1, 0, 4096, 3000)
          .NonResident(kAttrData, 3000, {0x21, 0x18, 0x34, 0x56, 0x11, 0x10, 0xF0})
          .NonResident(0xA0, 4096, {0x11, 0x01, 0x7F})
          .Build();
  std::mt19937 random(12345);
  SyntheticVolume s;
  s.File(16, u"keep", 5);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> mutated = valid;
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % 400;  // headers, attributes and run lists
      mutated[at] = uint8_t(random());
    }
    s.PutBytes(40, mutated);
    // Record 41 is built with record 40 as its base, and its summary is read below on every round.
    s.Put(41, RecordBuilder().Base(40).NonResidentData(1));
    auto v = s.Open();
    ASSERT_TRUE(v->OpenVolume());
    TAttributes a;
    v->ReadAttributes(40, a);
    TDataRuns r;
    // At most 8 positions are tried, however many attributes a mutated record lists.
    for (int32_t p = 0; p < a.Count && p < 8; ++p) v->ReadDataRuns(uint8_t(p), r, 40);
    bool dir = false, sys = false;
    RecordSummary summary;
    std::u16string name;
    v->ReadRecordSummary(41, dir, sys, summary, name);
    int64_t size = 0;
    v->ReadRecordSizes(40, size);
    // Whatever the mutation, the name that is read stays within 256 UTF-16 units.
    EXPECT_LE(name.size(), 256u);
    v->CloseVolume();
  }
}

}  // namespace
}  // namespace quarvel
