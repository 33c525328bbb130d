// Attribute inventories and decoded runs of every record in use on real images, compared
// with what ntfs-3g's ntfsinfo prints for the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

#include "NTFSQuery/NTFSVolume.h"
#include "NTFSQuery/RecordLayout.h"
#include "Platform/ImageSupport.h"
#include "Platform/PosixPlatform.h"

namespace quarvel {
namespace {

// One run as both sides can state it: hole or not, first cluster (holes: none), length.
using Run = std::tuple<bool, int64_t, uint64_t>;

struct Attribute {
  uint32_t type = 0;
  bool resident = true;
  std::vector<Run> runs;
  bool operator<(const Attribute& o) const {
    return std::tie(type, resident, runs) < std::tie(o.type, o.resident, o.runs);
  }
  bool operator==(const Attribute& o) const {
    return type == o.type && resident == o.resident && runs == o.runs;
  }
};

std::ostream& operator<<(std::ostream& out, const Attribute& a) {
  out << "type 0x" << std::hex << a.type << std::dec << (a.resident ? " resident" : " runs:");
  for (const auto& [hole, lcn, length] : a.runs)
    out << " " << (hole ? std::string("hole") : std::to_string(lcn)) << "/" << length;
  return out;
}

// ntfsinfo -v -i base: the attributes of a file, by the MFT record each one stands in.
std::map<int64_t, std::vector<Attribute>> NtfsinfoAttributes(const std::string& image,
                                                             int64_t base) {
  std::map<int64_t, std::vector<Attribute>> out;
  std::istringstream text(
      test::CommandText("ntfsinfo -v -i " + std::to_string(base) + " '" + image + "' 2>/dev/null"));
  Attribute* current = nullptr;
  bool inRuns = false;
  std::string line;
  while (std::getline(text, line)) {
    const size_t open = line.find(" (0x");
    const size_t from = line.find(" from mft record ");
    if (line.rfind("Dumping attribute ", 0) == 0 && open != std::string::npos &&
        from != std::string::npos) {
      auto& list = out[std::stoll(line.substr(from + 17))];
      list.push_back({});
      current = &list.back();
      current->type = uint32_t(std::stoul(line.substr(open + 2), nullptr, 16));
      inRuns = false;
      continue;
    }
    if (!current) continue;
    if (line.find("Resident:") != std::string::npos) {
      current->resident = line.find("Yes") != std::string::npos;
    } else if (line.find("Runlist:") != std::string::npos) {
      inRuns = true;
    } else if (inRuns) {
      std::istringstream row(line);
      std::string vcn, lcn, length;
      if (!(row >> vcn >> lcn >> length) || vcn.rfind("0x", 0) != 0) {
        inRuns = false;
        continue;
      }
      // An extent in an extension record is shown with the clusters that other extents
      // map marked as not mapped here; those are not part of this record's run list.
      if (lcn == "<RL_NOT_MAPPED>") continue;
      const bool hole = lcn == "<HOLE>";
      current->runs.emplace_back(hole, hole ? 0 : std::stoll(lcn, nullptr, 16),
                                 std::stoull(length, nullptr, 16));
    }
  }
  return out;
}

// Our inventory of record n: types from the attribute walk, residency from ReadAttributes,
// runs from ReadDataRuns at each position.
std::vector<Attribute> OurAttributes(TNTFSVolume& volume, int64_t n) {
  std::vector<Attribute> out;
  if (volume.FetchRecord(n) != n) return out;
  AttributeWalk walk(volume.Record());
  while (auto a = walk.Next()) out.push_back({a->type, true, {}});
  TAttributes inventory;
  volume.ReadAttributes(n, inventory);
  EXPECT_EQ(size_t(inventory.Count), out.size()) << "record " << n;
  TDataRuns runs;
  for (int32_t p = 0; p < inventory.Count && size_t(p) < out.size(); ++p) {
    out[p].resident = inventory.Items[p].Resident;
    if (out[p].resident) continue;
    volume.ReadDataRuns(uint8_t(p), runs, n);
    for (int32_t r = 0; r < runs.Count; ++r) {
      const TDataRun& run = runs.Items[r];
      out[p].runs.emplace_back(run.Sparse, run.Sparse ? 0 : run.LCN, run.ClusterCount);
    }
  }
  return out;
}

std::vector<uint32_t> Types(const std::vector<Attribute>& list) {
  std::vector<uint32_t> types;
  for (const Attribute& a : list) types.push_back(a.type);
  return types;
}

void CompareImage(const std::string& name) {
  if (!test::HaveImage(name)) return;
  const std::string image = test::FixtureImage(name);
  PosixPlatform::Options options;
  options.systemDevices = false;
  options.sources = {image};
  PosixPlatform platform(options);
  ASSERT_FALSE(platform.Volumes().empty());
  const std::string root = std::string(1, platform.Volumes().front().letter) + ":\\";
  TNTFSVolume volume(root, platform);
  TFileIDs files;
  volume.EnumerateFiles(files, HeadlessApplication());
  ASSERT_GT(files.Count, 16);

  std::map<int64_t, std::vector<int64_t>> groups;  // base record -> its records
  for (int32_t i = 0; i < files.Count; ++i)
    groups[files[i].BaseRecordNumber].push_back(files[i].RecordNumber);

  ASSERT_TRUE(volume.OpenVolume());
  size_t records = 0, runs = 0, holes = 0, nonResident = 0;
  for (const auto& [base, members] : groups) {
    auto theirs = NtfsinfoAttributes(image, base);
    if (theirs.empty()) continue;  // ntfsinfo cannot dump a few metadata files
    for (int64_t n : members) {
      auto ours = OurAttributes(volume, n);
      auto it = theirs.find(n);
      if (it == theirs.end()) {
        ADD_FAILURE() << "ntfsinfo shows nothing of record " << n << " (base " << base << ")";
        continue;
      }
      // Both list a record's attributes in ascending type order; attributes of one type
      // (several names, hard links) may be listed in another order by the attribute list.
      EXPECT_EQ(Types(ours), Types(it->second)) << "attribute order of record " << n;
      std::sort(ours.begin(), ours.end());
      std::sort(it->second.begin(), it->second.end());
      EXPECT_EQ(ours, it->second) << "attributes of record " << n;
      ++records;
      for (const Attribute& a : ours) {
        nonResident += a.resident ? 0 : 1;
        runs += a.runs.size();
        for (const Run& r : a.runs) holes += std::get<0>(r) ? 1 : 0;
      }
    }
  }
  volume.CloseVolume();
  // The image holds what the comparison is for: many records, runs, holes.
  EXPECT_GT(records, 50u);
  EXPECT_GT(nonResident, 20u);
  EXPECT_GT(runs, 500u);
  EXPECT_GT(holes, 10u);
}

TEST(NtfsinfoAgreement, BasicImage) {
  CompareImage("basic.img");
}

TEST(NtfsinfoAgreement, FourKilobyteRecords) {
  CompareImage("rec4096.img");
}

}  // namespace
}  // namespace quarvel
