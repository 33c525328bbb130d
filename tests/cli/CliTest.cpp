// quarvel-cli's arguments, exit codes and listings, on synthetic volumes of the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "NTFSQuery/NTFSVolume.h"
#include "Presentation/ExportText.h"
#include "Presentation/GridRows.h"
#include "Presentation/Orders.h"
#include "Presentation/SizeText.h"
#include "cli/Cli.h"
#include "cli/CliOutput.h"
#include "support/SyntheticVolume.h"

namespace quarvel {
namespace {

using cli::OutputFormat;
using test::FakePlatform;
using test::RecordBuilder;
using test::SyntheticVolume;

// One cli::Run: its exit code and everything it wrote to each stream.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// Runs the CLI on string streams so the tests can compare exact text; tests that scan install
// their fake platform first.
Result RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = cli::Run(args, out, err);
  return {code, out.str(), err.str()};
}

// Installs a platform for the test's lifetime and puts the previous one back afterwards.
class InstalledPlatform {
 public:
  // SetCurrentPlatform hands back the platform it replaces; keeping it in previous_ lets the
  // destructor put it back.
  explicit InstalledPlatform(FakePlatform platform)
      : previous_(SetCurrentPlatform(std::make_unique<FakePlatform>(std::move(platform)))) {}
  ~InstalledPlatform() { SetCurrentPlatform(std::move(previous_)); }

 private:
  std::unique_ptr<Platform> previous_;
};

// Drive C: the metadata records, a directory and files with awkward names, a compressed
// file, a fragmented one and one of 1.5 GB.
SyntheticVolume MakeVolume() {
  SyntheticVolume s;
  s.Metadata();
  // The directory's parent is record 5, which the listings show as the root "C:\".
  s.Dir(16, u"dir", 5);
  // A comma and quotes in the name exercise CSV and JSON quoting; 700 is its size.
  s.File(17, u"a,\"b\".txt", 16, 700);
  // é, a character beyond the BMP and a backslash inside the name exercise JSON escaping.
  s.File(18, u"caf\u00e9 \U0001F600\\x", 16, 300);
  // These flags make the listings mark the file compressed ("C" in CSV, true in JSON).
  s.Put(19, RecordBuilder()
                .StandardInformation(0x820)
                .FileName(u"packed.bin", 5)
                .NonResidentData(1536, {0x11, 1, 0x10}));
  // Its run list, repeated three times, gives the 3 fragments the listings expect.
  s.Put(20, RecordBuilder()
                .StandardInformation(0x20)
                .FileName(u"frag.bin", 5)
                .NonResidentData(8192, {0x11, 1, 0x10, 0x11, 1, 0x10, 0x11, 1, 0x10}));
  // 1610612736 bytes is 1.5 GiB, the largest file, so it leads the size order.
  s.Put(21, RecordBuilder()
                .StandardInformation(0x20)
                .FileName(u"huge.iso", 16)
                .NonResidentData(1610612736, {0x11, 1, 0x20}));
  return s;
}

// Bad arguments exit with 2, name the problem and print the usage line. For --help and --version
// errorPart is empty, which find matches at 0, so only their codes are checked.
TEST(CliArguments, ParsingAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;  // of Run, for the cases that never reach a volume
    const char* errorPart;
  };
  // 99999999999 does not fit an int32 --top; --all needs a format other than export; --partition
  // is refused for a drive letter and refused as 0 for an image.
  const Case cases[] = {
      {{}, 2, "no SOURCE"},
      {{"--top"}, 2, "needs a value"},
      {{"--top", "0", "C:"}, 2, "--top"},
      {{"--top", "-7", "C:"}, 2, "--top"},
      {{"--top", "12x", "C:"}, 2, "--top"},
      {{"--top", "99999999999", "C:"}, 2, "--top"},
      {{"--order", "date", "C:"}, 2, "--order"},
      {{"--unit", "T", "C:"}, 2, "--unit"},
      {{"--format", "xml", "C:"}, 2, "--format"},
      {{"--all", "C:"}, 2, "--all"},
      {{"--all", "--format", "export", "C:"}, 2, "--all"},
      {{"--frobnicate", "C:"}, 2, "unknown option"},
      {{"C:", "D:"}, 2, "one SOURCE"},
      {{"--partition", "2", "C:"}, 2, "--partition"},
      {{"--partition", "0", "disk.img"}, 2, "--partition"},
      {{"--list-drives", "--all"}, 2, "--list-drives"},
      {{"--help=yes"}, 2, "takes no value"},
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.code, c.code) << joined;
    EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << joined << "\n" << r.err;
    if (c.code == 2) {
      EXPECT_NE(r.err.find("usage: quarvel-cli"), std::string::npos) << joined;
    }
  }
  // --help prints exactly UsageText to stdout.
  EXPECT_EQ(RunCli({"--help"}).out, cli::UsageText());
  EXPECT_EQ(RunCli({"--version"}).out.rfind("quarvel-cli ", 0), 0u);

  const cli::Options defaults = cli::ParseArguments({"C:\\"}).options;
  EXPECT_EQ(defaults.Top, 1000);
  EXPECT_EQ(defaults.Order, kOrderBySize);
  EXPECT_EQ(defaults.Unit, 'B');
  EXPECT_EQ(defaults.Format, OutputFormat::Export);
  EXPECT_FALSE(defaults.All);
  // Values come either after "=" or as the next argument; the unit letter is upper-cased ("g"
  // becomes 'G').
  const cli::Options set =
      cli::ParseArguments({"--top=25", "--order", "fragments", "--unit", "g", "--format=json",
                           "--all", "--partition", "3", "/dev/sdb"})
          .options;
  EXPECT_EQ(set.Top, 25);
  EXPECT_EQ(set.Order, kOrderByFragments);
  EXPECT_EQ(set.Unit, 'G');
  EXPECT_EQ(set.Format, OutputFormat::Json);
  EXPECT_TRUE(set.All);
  EXPECT_EQ(set.Partition, 3);
  EXPECT_EQ(set.Sources, std::vector<std::string>{"/dev/sdb"});
}

// The CLI's export output must match, byte for byte, ExportText of the grid rows the window would
// fill from the same scan and orders.
TEST(CliOutput, ExportIsTheWindowsExportText) {
  SyntheticVolume s = MakeVolume();
  // The same scan, orders and grid as the window makes them, for comparison.
  auto volume = s.Open();
  TFileIDs files;
  volume->EnumerateFiles(files, HeadlessApplication());
  files.BuildPaths();
  volume->CountFragments(files, HeadlessApplication());
  const CatalogueOrders orders = BuildOrders(files);
  // The volume goes before s.platform is moved into InstalledPlatform, so it no longer refers to
  // it.
  volume.reset();

  InstalledPlatform installed(std::move(s.platform));
  struct Case {
    std::vector<std::string> args;
    const TIntegerArray* order;
    int32_t top;
    char unit;
  };
  const Case cases[] = {
      {{"C:"}, &orders.SizeOrder, 1000, 'B'},
      {{"--top", "7", "--unit", "M", "c:\\"}, &orders.SizeOrder, 7, 'M'},
      {{"--order", "name", "--top", "30", "C:"}, &orders.NameOrder, 30, 'B'},
      {{"--order", "fragments", "--unit", "K", "C:"}, &orders.FragmentOrder, 1000, 'K'},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");  // stderr is no terminal here: no progress line
    const auto rows = FillGridRows(files, *c.order, c.top, "C:", c.unit, DisplayLocale());
    std::vector<ExportRow> lines;
    for (const auto& row : rows) lines.push_back({row.Name, row.Size});
    EXPECT_EQ(r.out, ExportText({"Name", SizeHeader(c.unit), "Fragments", "Compression"}, lines));
    // The line count is the header plus top, whatever the number of files: 1001 for the default
    // top of 1000.
    EXPECT_EQ(size_t(std::count(r.out.begin(), r.out.end(), '\n')), size_t(c.top) + 1);
  }
  // Largest first; directories and the root left out.
  const Result top = RunCli({"--top", "3", "--unit", "G", "C:"});
  const std::string firstRow =
      "\"C:\\dir\\huge.iso\";" + SizeText(1610612736, 'G', DisplayLocale());
  // Skips the header line, then expects huge.iso, the largest file, first, with its size in
  // gigabytes after the ';'.
  EXPECT_EQ(top.out.substr(top.out.find("\r\n") + 2, firstRow.size() + 2), firstRow + "\r\n");
}

TEST(CliOutput, CsvAndJsonListings) {
  InstalledPlatform installed(MakeVolume().platform);
  const Result csv = RunCli({"--format", "csv", "--order", "name", "C:"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  // In CSV the size goes through the display locale, so "8,192" gets quoted for its comma, and the
  // compressed column is "C" or empty.
  EXPECT_EQ(csv.out.rfind("path,size,fragments,compressed,record\r\n", 0), 0u);
  EXPECT_NE(csv.out.find("\r\n\"C:\\dir\\a,\"\"b\"\".txt\",700,0,,17\r\n"), std::string::npos)
      << csv.out;
  EXPECT_NE(csv.out.find("\r\nC:\\frag.bin,\"8,192\",3,,20\r\n"), std::string::npos);
  EXPECT_NE(csv.out.find("\r\nC:\\packed.bin,\"1,536\",1,C,19\r\n"), std::string::npos);
  EXPECT_EQ(csv.out.find("C:\\dir,"), std::string::npos);  // no directory rows
  EXPECT_EQ(csv.out.find(",,,,"), std::string::npos);      // no empty rows

  const Result json = RunCli({"--format", "json", "--top", "40", "C:"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.out.front(), '[');
  // JSON output is one array, closed by "]" on its own line.
  EXPECT_EQ(json.out.substr(json.out.size() - 3), "\n]\n");
  EXPECT_NE(json.out.find("{\"path\": \"C:\\\\dir\\\\huge.iso\", \"size\": 1610612736, "
                          "\"fragments\": 1, \"compressed\": false, \"record\": 21}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"path\": \"C:\\\\packed.bin\", \"size\": 1536, \"fragments\": 1, "
                          "\"compressed\": true, \"record\": 19}"),
            std::string::npos);
  // Quote, backslash inside a name, é and a character beyond the BMP.
  EXPECT_NE(json.out.find("\"C:\\\\dir\\\\a,\\\"b\\\".txt\""), std::string::npos);
  EXPECT_NE(json.out.find("\"C:\\\\dir\\\\caf\\u00e9 \\ud83d\\ude00\\\\x\""), std::string::npos);

  const Result all = RunCli({"--all", "--format", "json", "C:"});
  ASSERT_EQ(all.code, 0) << all.err;
  // --all writes every record, directories and metadata included: records 0 to 21 make 22 objects.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '{'), 22);  // records 0..21
  EXPECT_NE(all.out.find("{\"record\": 16, \"base\": 16, \"parent\": 5, \"category\": 2, "
                         "\"attributes\": "),
            std::string::npos);
  EXPECT_NE(all.out.find("\"fragmentCount\": 3, \"totalFragments\": 3, \"path\": "
                         "\"C:\\\\frag.bin\"}"),
            std::string::npos);
  const Result allCsv = RunCli({"--all", "--format", "csv", "C:"});
  EXPECT_EQ(allCsv.out.rfind("record,base,parent,category,attributes,dataSize,groupSize,"
                             "fragmentCount,totalFragments,path\r\n0,0,5,4,",
                             0),
            0u);
  // 23 line ends are the header plus 22 records.
  EXPECT_EQ(std::count(allCsv.out.begin(), allCsv.out.end(), '\n'), 23);
}

TEST(CliOutput, FieldEscaping) {
  EXPECT_EQ(cli::CsvField("plain"), "plain");
  EXPECT_EQ(cli::CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(cli::CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(cli::CsvField("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(cli::JsonString("C:\\a\"b"), "\"C:\\\\a\\\"b\"");
  EXPECT_EQ(cli::JsonString("tab\there\x01"), "\"tab\\there\\u0001\"");
  EXPECT_EQ(cli::JsonString("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"),
            "\"\\u00e9\\u65e5\\ud83d\\ude00\"");
  EXPECT_EQ(cli::JsonString("bad\xff\xc3"), "\"bad\\ufffd\\ufffd\"");
}

// Every source that cannot be scanned exits with 1, writes nothing to stdout and exactly one line
// to stderr.
TEST(CliErrors, SourcesThatCannotBeScanned) {
  struct Case {
    const char* name;
    void (*setUp)(FakePlatform&);
    std::vector<std::string> args;
    const char* errorPart;
  };
  const Case cases[] = {
      {"missing drive", [](FakePlatform&) {}, {"Q:"}, "does not exist"},
      {"access denied", [](FakePlatform& p) { p.drives['C'].openFails = true; }, {"C:"}, "run as"},
      {"not NTFS",
       [](FakePlatform& p) { p.drives['C'].fileSystem = "FAT32"; },
       {"C:"},
       "not an NTFS volume"},
      {"no geometry",
       [](FakePlatform& p) { p.drives['C'].volumeDataFails = true; },
       {"C:"},
       "cannot read"},
      {"empty MFT", [](FakePlatform& p) { p.drives['C'].records.clear(); }, {"C:"}, "cannot read"},
  };
  for (const Case& c : cases) {
    SyntheticVolume s = MakeVolume();
    c.setUp(s.platform);
    InstalledPlatform installed(std::move(s.platform));
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
  }
}

#ifndef _WIN32
TEST(CliErrors, ImageFilesThatCannotBeScanned) {
  const std::string dir = ::testing::TempDir();
  const std::string zeros = dir + "/quarvel-zeros.img";
  {
    std::ofstream f(zeros, std::ios::binary);
    // 65536 zero bytes: a readable file with no NTFS boot sector.
    f << std::string(1 << 16, '\0');
  }
  struct Case {
    std::vector<std::string> args;
    const char* errorPart;
  };
  const Case cases[] = {
      {{dir + "/quarvel-no-such.img"}, "no such file"},
      {{zeros}, "not an NTFS volume"},
      {{"--partition", "2", zeros}, "not an NTFS volume"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.code, 1) << c.args.back();
    EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
  }
  // --list-drives with a SOURCE exits with 1 and lists nothing.
  const Result list = RunCli({"--list-drives", zeros});
  EXPECT_EQ(list.code, 1);
  EXPECT_EQ(list.out, "");
  std::remove(zeros.c_str());
}
#endif

TEST(CliListDrives, OneLinePerDrive) {
  FakePlatform p;
  p.AddNtfs('C').label = "System";
  // AddNtfs returns the drive it adds, so its type can be changed in place.
  p.AddNtfs('E').type = kDriveRemovable;
  p.drives['E'].fileSystem = "NTFS";
  InstalledPlatform installed(std::move(p));
  const Result r = RunCli({"--list-drives"});
  EXPECT_EQ(r.code, 0);
  // One tab-separated line per drive: drive, label (empty for E:), file system, kind and the
  // device text the fake platform gives.
  EXPECT_EQ(r.out, "C:\tSystem\tNTFS\tfixed\tfake:C\nE:\t\tNTFS\tremovable\tfake:E\n");
}

}  // namespace
}  // namespace quarvel
