// End to end: `quarvel-cli --all --format json` on real NTFS images agrees with independent
// NTFS readers on the same image: The Sleuth Kit (ils, fls, istat) for the entries, paths
// and sizes, and ntfs-3g's ntfsinfo for the run lists.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/TextEncoding.h"

namespace {

std::string FixtureDir() {
  const char* env = std::getenv("QUARVEL_FIXTURE_DIR");
  return env && *env ? env : QUARVEL_FIXTURE_DIR;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command and returns its standard output; *status gets its exit status.
std::string Capture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------- our catalogue

struct Entry {
  std::map<std::string, int64_t> numbers;
  std::string path;
  int64_t operator[](const char* key) const {
    const auto it = numbers.find(key);
    return it == numbers.end() ? -1 : it->second;
  }
};

// A reader of the JSON the program writes: an array of flat objects whose values are
// integers or strings. Returns false on anything else.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  bool ReadCatalogue(std::vector<Entry>& entries) {
    if (!Expect('[')) return false;
    Skip();
    if (Peek() == ']') return ++i_, true;
    do {
      Entry e;
      if (!Expect('{')) return false;
      do {
        std::string key;
        if (!String(key) || !Expect(':')) return false;
        Skip();
        if (Peek() == '"') {
          if (!String(e.path)) return false;
        } else {
          int64_t v = 0;
          if (!Number(v)) return false;
          e.numbers[key] = v;
        }
      } while (Accept(','));
      if (!Expect('}')) return false;
      entries.push_back(std::move(e));
    } while (Accept(','));
    return Expect(']');
  }

 private:
  void Skip() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  bool Expect(char c) {
    Skip();
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  bool Accept(char c) {
    Skip();
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  bool Number(int64_t& v) {
    Skip();
    bool negative = Accept('-');
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
    v = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) v = v * 10 + (s_[i_++] - '0');
    if (negative) v = -v;
    return true;
  }
  bool Hex4(uint32_t& v) {
    if (i_ + 4 > s_.size()) return false;
    v = uint32_t(std::stoul(s_.substr(i_, 4), nullptr, 16));
    i_ += 4;
    return true;
  }
  bool String(std::string& out) {
    if (!Expect('"')) return false;
    out.clear();
    while (i_ < s_.size() && s_[i_] != '"') {
      const char c = s_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = s_[i_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          uint32_t c1 = 0, c2 = 0;
          if (!Hex4(c1)) return false;
          if (c1 >= 0xD800 && c1 <= 0xDBFF && s_.compare(i_, 2, "\\u") == 0) {
            i_ += 2;
            if (!Hex4(c2)) return false;
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          quarvel::AppendUtf8(out, c1);
          break;
        }
        default:
          out += e;
      }
    }
    return Expect('"');
  }

  const std::string& s_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------- the other readers

struct FlsName {
  std::string type;  // e.g. "r/r", "d/d", "-/r", "V/V"
  bool deleted = false;
  int64_t record = -1;
  std::string name;  // without a stream suffix
};

// fls -r -p: "r/r 64-128-2:\tDocuments/a.txt", "r/r * 143-128-2:\tdeleted.txt",
// "r/r 77-128-4:\tfile:stream". Control characters in names come out as '^'.
std::vector<FlsName> ListNames(const std::string& image) {
  std::vector<FlsName> names;
  for (const std::string& line : Lines(Capture("fls -r -p " + Quote(image)))) {
    const size_t tab = line.find(":\t");
    if (tab == std::string::npos) continue;
    std::istringstream head(line.substr(0, tab));
    FlsName n;
    std::string token;
    head >> n.type >> token;
    if (token == "*") {
      n.deleted = true;
      head >> token;
    }
    n.record = std::atoll(token.c_str());
    n.name = line.substr(tab + 2);
    const size_t slash = n.name.rfind('/');
    const size_t colon = n.name.find(':', slash == std::string::npos ? 0 : slash);
    if (colon != std::string::npos) n.name.resize(colon);
    names.push_back(n);
  }
  return names;
}

// Records ils marks allocated.
std::set<int64_t> AllocatedRecords(const std::string& image) {
  std::set<int64_t> out;
  for (const std::string& line : Lines(Capture("ils -e " + Quote(image)))) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos || line.compare(bar, 3, "|a|") != 0) continue;
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    out.insert(std::atoll(line.c_str()));
  }
  return out;
}

// Sizes of the $DATA attributes that istat lists, in its order.
std::vector<int64_t> DataSizes(const std::string& image, int64_t record) {
  std::vector<int64_t> sizes;
  for (const std::string& line :
       Lines(Capture("istat " + Quote(image) + " " + std::to_string(record)))) {
    if (line.rfind("Type: $DATA ", 0) != 0) continue;
    const size_t at = line.find("size: ");
    if (at != std::string::npos) sizes.push_back(std::atoll(line.c_str() + at + 6));
  }
  return sizes;
}

// Whether The Sleuth Kit gives up on a record (it does on sparse files whose runs claim more
// clusters than the volume has, which NTFS allows); such records are left out of the
// comparison with it.
bool SleuthKitCannotRead(const std::string& image, int64_t record) {
  const std::string out = Capture("istat " + Quote(image) + " " + std::to_string(record) + " 2>&1");
  return out.find("Error in metadata structure") != std::string::npos;
}

// Non-sparse runs per MFT record of the attributes ntfsinfo dumps for base record `record`.
std::map<int64_t, int32_t> RunsPerRecord(const std::string& image, int64_t record) {
  std::map<int64_t, int32_t> runs;
  int64_t current = -1;
  bool inRunlist = false;
  for (const std::string& line :
       Lines(Capture("ntfsinfo -v -i " + std::to_string(record) + " " + Quote(image) + " 2>&1"))) {
    const size_t from = line.find(" from mft record ");
    if (line.rfind("Dumping attribute ", 0) == 0 && from != std::string::npos) {
      current = std::atoll(line.c_str() + from + 17);
      runs[current] += 0;
      inRunlist = false;
      continue;
    }
    if (line.find("Runlist:") != std::string::npos) {
      inRunlist = true;
      continue;
    }
    if (!inRunlist) continue;
    std::istringstream row(line);
    std::string vcn, lcn, length;
    if (!(row >> vcn >> lcn >> length) || vcn.rfind("0x", 0) != 0) {
      inRunlist = false;
      continue;
    }
    if (lcn.rfind("0x", 0) == 0) ++runs[current];  // <HOLE> and the like are not on disk
  }
  return runs;
}

// Our path as fls writes it: no drive, no leading separator, '/' between names, control
// characters as '^'.
std::string AsFlsPath(std::string path) {
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  for (char& c : path) {
    if (c == '\\') c = '/';
    if (static_cast<unsigned char>(c) < 0x20) c = '^';
  }
  return path;
}

void CheckImage(const std::string& name, size_t maxDetailed) {
  const std::string image = FixtureDir() + "/" + name;
  if (!Exists(image)) GTEST_SKIP() << image << " is missing (tools/make-fixtures.sh builds it)";
  for (const char* tool : {"fls", "ils", "istat", "ntfsinfo"})
    if (Capture(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";

  int status = -1;
  const std::string json =
      Capture(Quote(QUARVEL_CLI) + " --all --format json " + Quote(image), &status);
  ASSERT_EQ(status, 0);
  std::vector<Entry> entries;
  ASSERT_TRUE(JsonReader(json).ReadCatalogue(entries)) << json.substr(0, 200);
  ASSERT_FALSE(entries.empty());

  // Every record once, in ascending order.
  std::map<int64_t, const Entry*> byRecord;
  for (const Entry& e : entries) {
    EXPECT_TRUE(byRecord.emplace(e["record"], &e).second) << "record twice: " << e["record"];
    if (byRecord.size() > 1) {
      EXPECT_LT(std::prev(byRecord.end(), 2)->first, e["record"]);
    }
  }

  // The base records are exactly the entries ils calls allocated (fls's virtual entries
  // aside); extension records belong to one of them.
  const std::vector<FlsName> names = ListNames(image);
  std::set<int64_t> allocated = AllocatedRecords(image);
  for (const FlsName& n : names)
    if (n.type == "V/V") allocated.erase(n.record);
  std::set<int64_t> bases;
  for (const Entry& e : entries)
    if (e["record"] == e["base"]) bases.insert(e["record"]);
  std::erase_if(bases,
                [&](int64_t r) { return !allocated.count(r) && SleuthKitCannotRead(image, r); });
  for (const Entry& e : entries) {
    if (e["record"] != e["base"] && bases.count(e["base"])) {
      EXPECT_TRUE(allocated.count(e["base"])) << "extension " << e["record"] << " of " << e["base"];
    }
  }
  EXPECT_EQ(bases, allocated);

  // Paths: one of the names fls gives the record; deleted names never show.
  std::map<int64_t, std::set<std::string>> live;
  std::set<std::string> livePaths;
  for (const FlsName& n : names) {
    if (n.deleted || n.type == "V/V" || n.type[0] == '-') continue;
    live[n.record].insert(n.name);
    livePaths.insert(n.name);
  }
  size_t pathsChecked = 0;
  for (const Entry& e : entries) {
    const std::string path = AsFlsPath(e.path);
    if (e["record"] == 5) continue;  // the root, which fls does not list
    if (e["record"] == e["base"]) {
      const auto it = live.find(e["record"]);
      if (it == live.end()) {
        // Only records that no directory names (reserved records 12 to 15 and the like).
        EXPECT_TRUE(e["record"] < 16 || e["category"] == 4)
            << "fls names no path for record " << e["record"] << " (" << path << ")";
        continue;
      }
      EXPECT_TRUE(it->second.count(path)) << "record " << e["record"] << ": " << path;
      ++pathsChecked;
    }
  }
  EXPECT_GT(pathsChecked, 10u);
  std::map<std::string, int64_t> ourPaths;
  for (const Entry& e : entries) ourPaths.emplace(AsFlsPath(e.path), e["record"]);
  for (const FlsName& n : names) {
    if (!n.deleted || livePaths.count(n.name)) continue;
    const auto it = ourPaths.find(n.name);
    EXPECT_TRUE(it == ourPaths.end())
        << "deleted file listed: record " << it->second << " " << n.name;
  }

  // Sizes and fragments of the files: every one on a small image, an even sample on a big one.
  std::vector<int64_t> files;
  for (const Entry& e : entries)
    if (e["record"] == e["base"] && bases.count(e["record"])) files.push_back(e["record"]);
  const size_t step = files.size() > maxDetailed ? files.size() / maxDetailed + 1 : 1;
  size_t sizesChecked = 0;
  int64_t runsSeen = 0;
  std::map<int64_t, std::vector<const Entry*>> groups;
  for (const Entry& e : entries) groups[e["base"]].push_back(&e);
  for (size_t k = 0; k < files.size(); k += step) {
    const int64_t record = files[k];
    const auto& group = groups[record];
    int64_t largest = 0;
    int64_t groupSize = 0;
    int64_t total = 0;
    for (const Entry* e : group) {
      largest = std::max(largest, (*e)["dataSize"]);
      groupSize += (*e)["groupSize"];  // one entry of the group holds it, the others 0
      total += (*e)["totalFragments"];
    }
    EXPECT_EQ(groupSize, largest) << "record " << record;
    // A file in one record: the size of its first $DATA. A file spread over extension
    // records: the largest of the first $DATA sizes of its records, which is one of its
    // $DATA attributes (a named stream in an extension record may be the largest).
    const std::vector<int64_t> sizes = DataSizes(image, record);
    if (!sizes.empty()) {
      if (group.size() == 1) {
        EXPECT_EQ(largest, sizes.front()) << "size of record " << record;
      } else {
        EXPECT_GE(largest, sizes.front()) << "size of record " << record;
        EXPECT_TRUE(std::find(sizes.begin(), sizes.end(), largest) != sizes.end())
            << "size of record " << record << ": " << largest;
      }
      ++sizesChecked;
    }

    const std::map<int64_t, int32_t> runs = RunsPerRecord(image, record);
    int64_t expectedTotal = 0;
    for (const Entry* e : group) {
      const auto it = runs.find((*e)["record"]);
      const int64_t expected = it == runs.end() ? 0 : it->second;
      expectedTotal += expected;
      EXPECT_EQ((*e)["fragmentCount"], expected) << "runs of record " << (*e)["record"];
    }
    EXPECT_EQ(total, expectedTotal) << "fragments of record " << record;
    runsSeen += expectedTotal;
  }
  // The other readers were heard (a changed output format would otherwise pass silently).
  EXPECT_GT(sizesChecked, 10u);
  EXPECT_GT(runsSeen, 10);
}

TEST(SleuthKitAgreement, BasicImage) {
  CheckImage("basic.img", 100000);
}

TEST(SleuthKitAgreement, BigDirectoryImage) {
  CheckImage("bigdir.img", 100);
}

// The small sibling of the benchmark images: the same generator, so the scanning code that
// the benchmarks measure is checked on the same kind of tree.
TEST(SleuthKitAgreement, BenchmarkSibling) {
  CheckImage("bench-2000.img", 300);
}

}  // namespace
