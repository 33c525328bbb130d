#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <random>

#include "Presentation/ExportText.h"
#include "Presentation/GridRows.h"
#include "Presentation/Orders.h"
#include "Presentation/SearchMatch.h"
#include "Presentation/SizeText.h"

namespace quarvel {
namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

struct Entry {
  int64_t record;
  std::u16string path;
  uint8_t category = kCategoryFile;
  int64_t size = 0;
  int32_t fragments = 0;
  uint32_t attributes = 0;
};

TFileIDs Catalogue(const std::vector<Entry>& entries) {
  TFileIDs files;
  files.Items.resize(entries.size());
  files.Count = int32_t(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    TFileID& f = files[k];
    f.RecordNumber = entries[k].record;
    f.BaseRecordNumber = entries[k].record;
    files.SetName(int32_t(k), entries[k].path);  // no parent: the name is the path
    f.Category = entries[k].category;
    f.GroupSize = f.DataSize = entries[k].size;
    f.TotalFragments = f.FragmentCount = entries[k].fragments;
    f.Attributes = entries[k].attributes;
  }
  return files;
}

// ---------------------------------------------------------------- size texts

TEST(SizeText, UnitsAndLocales) {
  struct Case {
    int64_t bytes;
    char unit;
    const QLocale* locale;
    const char* text;
  };
  const Case cases[] = {
      {1536, 'B', &kEnglish, "1,536"},
      {1536, 'K', &kEnglish, "1.5"},
      {1536, 'M', &kEnglish, "0.0"},
      {1536, 'G', &kEnglish, "0.00"},
      {1610612736, 'B', &kEnglish, "1,610,612,736"},
      {1610612736, 'K', &kEnglish, "1,572,864.0"},
      {1610612736, 'M', &kEnglish, "1,536.0"},
      {1610612736, 'G', &kEnglish, "1.50"},
      {0, 'B', &kEnglish, "0"},
      {999, 'B', &kEnglish, "999"},
      {1023, 'K', &kEnglish, "1.0"},  // 0.999 rounds up
      {1536, 'B', &kGerman, "1.536"},
      {1536, 'K', &kGerman, "1,5"},
      {1610612736, 'K', &kGerman, "1.572.864,0"},
      {1610612736, 'G', &kGerman, "1,50"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SizeText(c.bytes, c.unit, *c.locale), c.text) << c.bytes << " " << c.unit;
  EXPECT_EQ(FragmentText(12345, kEnglish), "12,345");
  EXPECT_EQ(FragmentText(0, kEnglish), "0");
  EXPECT_EQ(SizeHeader('M'), "Size [M]");
}

TEST(SizeText, CLocaleGetsEnglishSeparators) {
  EXPECT_EQ(SizeText(1610612736, 'B', DisplayLocale(QLocale::c())), "1,610,612,736");
  EXPECT_EQ(SizeText(1610612736, 'G', DisplayLocale(QLocale::c())), "1.50");
  EXPECT_EQ(SizeText(1610612736, 'B', DisplayLocale(kGerman)), "1.610.612.736");
  QLocale noGroups = kEnglish;
  noGroups.setNumberOptions(QLocale::OmitGroupSeparator);
  EXPECT_EQ(SizeText(1536, 'B', noGroups), "1,536");  // the texts always group
}

// ---------------------------------------------------------------- orders

// GroupSizes (1, 1, 1, 1, 1, 2) at catalogue positions 0..5, size order (largest first).
// Partition 0..5: P = 2; I runs over the equal entries at 0 and 1 to P; J stops at once at 5
// (size 2 sorts before the pivot). Exchange 2 and 5: [0 1 5 3 4 2], P := 5, I := 3; I runs to
// 5, no exchange: pivot at 5. Partition 0..4: P = 2 (the entry of size 2); I stops at 0, J
// walks from 4 down to 2; exchange 0 and 2: [5 1 0 3 4 2], P := 0; pivot at 0. Partition
// 1..4: P = 2, all equal, nothing moves; partition 3..4 likewise. Result: 5 1 0 3 4 2, the
// equal entries 1 and 0 swapped against catalogue order.
TEST(Orders, QuickSortPermutationWithTies) {
  struct Case {
    std::vector<int64_t> sizes;
    TIntegerArray expected;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 1, 2}, {5, 1, 0, 3, 4, 2}},
      {{1, 1, 1, 1, 2, 2}, {5, 4, 1, 3, 0, 2}},
      {{10, 30, 10, 30, 20, 10}, {1, 3, 4, 0, 2, 5}},
      {{1, 2, 3, 4, 5, 6, 7}, {6, 5, 4, 3, 2, 1, 0}},
      {{5, 5, 5, 5, 5}, {0, 1, 2, 3, 4}},
      {{7}, {0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    for (size_t k = 0; k < c.sizes.size(); ++k)
      entries.push_back({int64_t(100 + k), u"\\f", kCategoryFile, c.sizes[k]});
    const TFileIDs files = Catalogue(entries);
    TIntegerArray order;
    int calls = 0;
    SortIndex(order, files.Count, [&](int32_t i, int32_t j) {
      ++calls;
      return CompareBySize(files, order, i, j);
    });
    EXPECT_EQ(order, c.expected);
    if (c.sizes.size() < 2) {
      EXPECT_EQ(calls, 0);
    }
    // BuildOrders uses the same procedure.
    EXPECT_EQ(BuildOrders(files).SizeOrder, c.expected);
  }
}

TEST(Orders, FragmentTiesGoToTheLargerSize) {
  // (fragments, size): fragments descending, then size descending.
  const TFileIDs files = Catalogue({{20, u"\\a", 1, 100, 2},
                                    {21, u"\\b", 1, 50, 3},
                                    {22, u"\\c", 1, 300, 2},
                                    {23, u"\\d", 1, 50, 3},
                                    {24, u"\\e", 1, 999, 1}});
  const CatalogueOrders orders = BuildOrders(files);
  EXPECT_EQ(orders.FragmentOrder, (TIntegerArray{3, 1, 2, 0, 4}));
  TIntegerArray order = {0, 2};
  EXPECT_EQ(CompareByFragments(files, order, 0, 1), 1);  // 2 fragments each: 100 < 300
  EXPECT_EQ(CompareByFragments(files, order, 1, 0), -1);
  order = {1, 3};
  EXPECT_EQ(CompareByFragments(files, order, 0, 1), 0);
  EXPECT_EQ(orders.Source, &files);
}

TEST(Orders, NameOrderIgnoresCaseAndFollowsTheLocale) {
  const TFileIDs files = Catalogue({{30, u"\\dir\\Zebra.txt"},
                                    {31, u"\\DIR\\apple.TXT"},
                                    {32, u"\\dir\\Banana"},
                                    {33, u"\\Dir\\APPLE.txt"},
                                    {34, u"\\dir\\\u00e9a"},  // "éa": before "eb", accent second
                                    {35, u"\\dir\\eb"}});
  const NameCollation names(files, kEnglish);
  TIntegerArray pair = {1, 3};
  EXPECT_EQ(names.Compare(pair, 0, 1), 0);  // differ only in letter case
  pair = {4, 5};
  EXPECT_EQ(names.Compare(pair, 0, 1), -1);
  pair = {2, 0};
  EXPECT_EQ(names.Compare(pair, 0, 1), -1);
  EXPECT_EQ(names.Compare(pair, 1, 0), 1);

  const TIntegerArray order = BuildOrders(files, kEnglish).NameOrder;
  ASSERT_EQ(order.size(), 6u);
  // The two spellings of apple.txt first (in the order the procedure leaves them), then
  // Banana, éa, eb, Zebra.
  EXPECT_TRUE((order[0] == 1 && order[1] == 3) || (order[0] == 3 && order[1] == 1));
  EXPECT_EQ((TIntegerArray{order.begin() + 2, order.end()}), (TIntegerArray{2, 4, 5, 0}));

  // In Turkish, I and i are different letters; in English they are one letter in two cases.
  const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
  const TFileIDs dirs = Catalogue({{36, u"\\DIR"}, {37, u"\\dir"}});
  const TIntegerArray both = {0, 1};
  EXPECT_EQ(NameCollation(dirs, kEnglish).Compare(both, 0, 1), 0);
  EXPECT_NE(NameCollation(dirs, turkish).Compare(both, 0, 1), 0);
}

TEST(Orders, BuildOrdersMatchesSortingThroughTheComparisons) {
  // BuildOrders sorts compact keyed copies (and keys names on two threads on large
  // catalogues); the permutations must be exactly those of SortIndex with the comparisons
  // reading the catalogue through the permutation, ties included.
  std::mt19937 random(7);
  const char16_t* words[] = {u"alpha", u"Beta", u"gamma", u"\u00e9t\u00e9", u"ETE", u"delta"};
  std::vector<Entry> entries;
  for (int k = 0; k < 25000; ++k) {
    std::u16string path;
    for (int depth = 1 + int(random() % 3); depth > 0; --depth)
      path += u"\\" + std::u16string(words[random() % 6]);
    entries.push_back(
        {int64_t(k), path, kCategoryFile, int64_t(random() % 5) * 1024, int32_t(random() % 3)});
  }
  const TFileIDs files = Catalogue(entries);
  const CatalogueOrders orders = BuildOrders(files, kEnglish);

  TIntegerArray bySize, byFragments, byName;
  SortIndex(bySize, files.Count,
            [&](int32_t i, int32_t j) { return CompareBySize(files, bySize, i, j); });
  SortIndex(byFragments, files.Count,
            [&](int32_t i, int32_t j) { return CompareByFragments(files, byFragments, i, j); });
  const NameCollation names(files, kEnglish);
  SortIndex(byName, files.Count, [&](int32_t i, int32_t j) { return names.Compare(byName, i, j); });
  EXPECT_EQ(orders.SizeOrder, bySize);
  EXPECT_EQ(orders.FragmentOrder, byFragments);
  EXPECT_EQ(orders.NameOrder, byName);
}

// ---------------------------------------------------------------- grid rows

TEST(GridRows, DirectoriesTakePositionsButNoRows) {
  // 50 entries in size order 0..49, every fifth a directory.
  std::vector<Entry> entries;
  for (int k = 0; k < 50; ++k)
    entries.push_back({100 + k, u"\\f" + std::u16string(1, char16_t('A' + k % 26)),
                       k % 5 == 0 ? kCategoryDirectory : kCategoryFile, 1000 - k, 1});
  const TFileIDs files = Catalogue(entries);
  TIntegerArray order(50);
  for (int k = 0; k < 50; ++k) order[size_t(k)] = k;

  std::vector<GridRow> rows = FillGridRows(files, order, 1000, "C:", 'B', kEnglish);
  ASSERT_EQ(rows.size(), 1000u);
  for (size_t r = 0; r < 40; ++r) EXPECT_GE(rows[r].CatalogueIndex, 0) << r;
  for (size_t r = 40; r < 1000; ++r) {
    EXPECT_EQ(rows[r].CatalogueIndex, -1);
    EXPECT_TRUE(rows[r].Name.empty() && rows[r].Size.empty() && rows[r].Fragments.empty() &&
                rows[r].Compression.empty());
  }
  EXPECT_EQ(rows[0].CatalogueIndex, 1);
  EXPECT_EQ(rows[0].Name, "C:\\fB");
  EXPECT_EQ(rows[0].Size, "999");

  // topCount 5 with directories at positions 0 and 3: the files at positions 1, 2 and 4 fill
  // rows 1 to 3, rows 4 and 5 stay empty, and the file at position 5 is not shown.
  entries[3].category = kCategoryDirectory;
  const TFileIDs files2 = Catalogue(entries);
  rows = FillGridRows(files2, order, 5, "D:", 'K', kEnglish);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].CatalogueIndex, 1);
  EXPECT_EQ(rows[1].CatalogueIndex, 2);
  EXPECT_EQ(rows[2].CatalogueIndex, 4);
  EXPECT_EQ(rows[3].CatalogueIndex, -1);  // position 5 and later are not looked at
  EXPECT_EQ(rows[4].CatalogueIndex, -1);
  EXPECT_EQ(rows[3].Name, "");
}

TEST(GridRows, CellsAndSkippedRecords) {
  const TFileIDs files =
      Catalogue({{5, u"\\", kCategoryFile, 9000},
                 {11, u"\\$Extend", 6, 8000},
                 {0, u"\\$MFT", kCategoryMetadata, 7000, 3},
                 {40, u"\\Caf\u00e9 & \u65e5\u672c.txt", kCategoryFile, 1610612736, 1234, 0x800},
                 {41, u"\\x\U0001F600", kCategoryFile, 10, 0, 0x20}});
  const TIntegerArray order = BuildOrders(files).SizeOrder;
  const std::vector<GridRow> rows = FillGridRows(files, order, 10, "C:", 'G', kEnglish);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0].Name, "C:\\Caf\xc3\xa9 & \xe6\x97\xa5\xe6\x9c\xac.txt");
  EXPECT_EQ(rows[0].Size, "1.50");
  EXPECT_EQ(rows[0].Fragments, "1,234");
  EXPECT_EQ(rows[0].Compression, "C");
  EXPECT_EQ(rows[1].Name, "C:\\$MFT");  // metadata files other than 5 and 11 are listed
  EXPECT_EQ(rows[1].Compression, "");
  EXPECT_EQ(rows[2].Name, "C:\\x\xf0\x9f\x98\x80");
  EXPECT_EQ(rows[3].CatalogueIndex, -1);

  // An order of another catalogue is never read beyond either end.
  EXPECT_EQ(
      FillGridRows(files, TIntegerArray{4, 99, -3}, 10, "C:", 'B', kEnglish)[1].CatalogueIndex, -1);
  EXPECT_EQ(PathText(u"\\a\xd800z"), "\\a\xef\xbf\xbdz");  // lone surrogate
}

// ---------------------------------------------------------------- export

TEST(Export, FileLayout) {
  std::vector<Entry> entries;
  for (int k = 0; k < 40; ++k) entries.push_back({100 + k, u"\\f;\"q", 1, 1536LL << 20});
  const TFileIDs files = Catalogue(entries);
  const TIntegerArray order = BuildOrders(files).SizeOrder;
  const std::vector<GridRow> rows = FillGridRows(files, order, 1000, "C:", 'M', kEnglish);
  std::vector<ExportRow> lines;
  for (const GridRow& r : rows) lines.push_back({r.Name, r.Size});
  const std::string text = ExportText({"Name", SizeHeader('M'), "Fragments", "Compression"}, lines);

  std::vector<std::string> split;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    split.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size());  // the text ends with CR LF
  ASSERT_EQ(split.size(), 1001u);
  EXPECT_EQ(split[0], "\"Name\";\"Size [M]\";\"Fragments\";\"Compression\"");
  for (size_t k = 1; k <= 40; ++k) EXPECT_EQ(split[k], "\"C:\\f;\"q\";1,536.0");  // no escaping
  for (size_t k = 41; k <= 1000; ++k) EXPECT_EQ(split[k], "\"\";");
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare LF anywhere
}

// ---------------------------------------------------------------- search

TEST(Search, Matching) {
  struct Case {
    const char* cell;
    const char* search;
    bool matches;
  };
  const Case cases[] = {
      {"C:\\Windows\\System32\\ntoskrnl.exe", "system32\\NTOS", true},
      {"C:\\Data\\report.pdf", "REPORT", true},
      {"C:\\Data\\report.pdf", "reports", false},
      {"C:\\\xc3\x84rger\\x", "\xc3\xa4RGER", true},  // Ärger / äRGER
      {"C:\\a", "", false},
      {"", "a", false},
      {"C:\\a b", "A B", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchMatches(c.cell, c.search), c.matches) << c.cell << " / " << c.search;
}

TEST(Search, RowOrderWrapsAndTestsTheCurrentRowLast) {
  auto visits = [](int32_t rowCount, int32_t current, bool down) {
    std::vector<int32_t> seen;
    const int32_t found = SearchRows(rowCount, current, down, [&](int32_t r) {
      seen.push_back(r);
      return false;
    });
    EXPECT_EQ(found, -1);
    return seen;
  };
  EXPECT_EQ(visits(6, 3, true), (std::vector<int32_t>{4, 5, 1, 2, 3}));
  EXPECT_EQ(visits(6, 3, false), (std::vector<int32_t>{2, 1, 5, 4, 3}));
  EXPECT_EQ(visits(6, 5, true), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(visits(6, 1, false), (std::vector<int32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(visits(1, 0, true), (std::vector<int32_t>{}));

  // The only match is the current row: found again.
  EXPECT_EQ(SearchRows(6, 4, true, [](int32_t r) { return r == 4; }), 4);
  EXPECT_EQ(SearchRows(6, 4, false, [](int32_t r) { return r == 4; }), 4);
  // The first match in the direction wins.
  EXPECT_EQ(SearchRows(6, 3, true, [](int32_t r) { return r == 2 || r == 5; }), 5);
  EXPECT_EQ(SearchRows(6, 3, false, [](int32_t r) { return r == 4 || r == 5; }), 5);
}

}  // namespace
}  // namespace quarvel
