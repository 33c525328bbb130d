// The enumeration pass: one catalogue entry per MFT record in use.
#include <algorithm>

#include "NTFSQuery/NTFSVolume.h"
#include "NTFSQuery/RecordLayout.h"

namespace quarvel {
namespace {

// Reservation cap, so that a damaged volume claiming an absurd record count cannot make
// the catalogue ask for memory up front; beyond it the catalogue grows as it fills.
constexpr int64_t kMaxReservedEntries = int64_t(1) << 26;

uint8_t CategoryOf(int64_t base, bool isSystem, bool isDirectory) {
  if (base < 16 || isSystem)
    return base == 11 ? kCategoryMetadata | kCategoryDirectory : kCategoryMetadata;
  return isDirectory ? kCategoryDirectory : kCategoryFile;
}

}  // namespace

void TNTFSVolume::EnumerateFiles(TFileIDs& files, Application& application) {
  Problem.clear();
  extensionNames_.clear();
  namelessBases_.clear();
  const int64_t last = FetchLastRecord();
  if (last <= 0) {
    // Not NTFS, or the MFT cannot be read: there is nothing to walk, and the failure value
    // 0 could not be told apart from record 0 anyway.
    if (DevicePath.empty()) {
      Problem = "the drive has no volume device";
    } else if (OpenError != 0) {
      Problem = "cannot open the device: " + DescribeOpenError(platform_, OpenError);
    } else if (FileSystemName != "NTFS") {
      Problem = FileSystemName.empty() ? "not an NTFS volume"
                                       : "not an NTFS volume (" + FileSystemName + ")";
    } else if (TotalClusters == 0) {
      Problem = "cannot read the NTFS volume data";
    } else {
      Problem = "cannot read the Master File Table";
    }
    return;
  }

  if (OpenVolume()) {
    // Room for every record up to the last one in use, so the catalogue never moves while
    // it grows (its visible length still grows in steps of 1000).
    files.Items.reserve(size_t(std::min<int64_t>(last + 1, kMaxReservedEntries)));
    int64_t current = last + 1;
    do {
      --current;
      int64_t base = 0;
      const int64_t returned = FetchRecordBase(current, base);
      if (lastFetchOk_ && returned == current) {
        // Fresh values for every record: a base record that cannot be read leaves them
        // cleared rather than carrying the previous record's name.
        bool isDirectory = false;
        bool isSystem = false;
        RecordSummary summary{5, 0, 0};
        std::u16string name;
        if (current != base) {
          ReadRecordSummary(base, isDirectory, isSystem, summary, name);
        } else if (AttributeWalk(Record()).Valid()) {
          // RecordBuffer already holds this base record: summarise it without a second
          // fetch (the same bytes a new fetch would bring).
          SummarizeBaseRecord(Record(), base, base, isDirectory, isSystem, summary, name);
        } else {
          summaryNamed_ = false;  // unreadable: the cleared values stay
        }
        if (!summaryNamed_) namelessBases_.push_back(base);
        if (name.empty()) name = u"\\$### ID=" + Utf16Decimal(base) + u" ###";
        if (current != base) {
          ReadRecordSizes(current, summary.DataSize);
          NoteExtensionNames(current, base);
        }
        files.Add(current, base, name, CategoryOf(base, isSystem, isDirectory), summary);
        // RecordBuffer still holds this record: count its fragments now rather than
        // fetching it again in the fragment pass.
        files.Items[files.Count - 1].FragmentCount = CountFragmentsOf(Record());
      } else if (lastFetchOk_ && returned >= 0 && returned < current) {
        current = returned + 1;  // the next iteration asks for the record returned
      }
      // A record that cannot be read at all is passed over; the walk goes on below it.
      Progress = double(last - current) / double(last) * 100.0;
      application.ProcessMessages();
    } while (current > 0);
  } else {
    Problem = "cannot open the device: " + DescribeOpenError(platform_, OpenError);
  }
  files.FragmentsCounted = VolumeHandle != 0;
  CloseVolume();
  files.Reverse();
  ApplyExtensionNames(files);
}

void TNTFSVolume::NoteExtensionNames(int64_t record, int64_t base) {
  std::vector<uint8_t>& buffer = ScratchBuffer();
  if (!FetchExactInto(buffer, record)) return;
  AttributeWalk walk(Bytes(buffer).subspan(kFileRecordOutputHeader));
  while (auto a = walk.Next()) {
    if (a->type != kAttrFileName) continue;
    const Bytes value = ResidentValue(*a);
    const auto length = ReadLe<uint8_t>(value, kFileNameLength);
    if (!length || !Fits(value, kFileNameChars, size_t(*length) * 2)) break;
    ExtensionName n;
    n.base = base;
    n.record = record;
    n.parent = RecordNumberOf(ReadLeOr<uint64_t>(value, kFileNameParent));
    n.flags = ReadLeOr<uint32_t>(value, kFileNameFlags);
    if (ReadLeOr<uint8_t>(value, kFileNameSpace) != kNameSpaceDos) {
      n.name.assign(size_t(*length) + 1, u'\\');
      for (size_t i = 0; i < *length; ++i) {
        n.name[i + 1] = char16_t(ReadLeOr<uint16_t>(value, kFileNameChars + 2 * i));
      }
    }
    extensionNames_.push_back(std::move(n));
  }
}

void TNTFSVolume::ApplyExtensionNames(TFileIDs& files) {
  if (namelessBases_.empty() || extensionNames_.empty()) return;
  std::sort(namelessBases_.begin(), namelessBases_.end());
  namelessBases_.erase(std::unique(namelessBases_.begin(), namelessBases_.end()),
                       namelessBases_.end());
  // Extension records in ascending record order, each one's names in record order.
  std::stable_sort(extensionNames_.begin(), extensionNames_.end(),
                   [](const ExtensionName& a, const ExtensionName& b) {
                     return a.base != b.base ? a.base < b.base : a.record < b.record;
                   });
  struct Found {
    int64_t base;
    int64_t parent = 5;
    uint32_t flags = 0;
    std::u16string name;
  };
  std::vector<Found> found;
  for (const ExtensionName& n : extensionNames_) {
    if (!std::binary_search(namelessBases_.begin(), namelessBases_.end(), n.base)) continue;
    if (found.empty() || found.back().base != n.base) found.push_back(Found{n.base, 5, 0, {}});
    Found& f = found.back();
    f.parent = n.parent;
    f.flags |= n.flags;
    if (!n.name.empty()) f.name = n.name;
  }
  std::erase_if(found, [](const Found& f) { return f.name.empty(); });
  if (found.empty()) return;
  for (int32_t i = 0; i < files.Count; ++i) {
    const TFileID& e = files.Items[i];
    auto it = std::lower_bound(found.begin(), found.end(), e.BaseRecordNumber,
                               [](const Found& f, int64_t base) { return f.base < base; });
    if (it == found.end() || it->base != e.BaseRecordNumber) continue;
    files.SetName(i, it->name);
    files.Items[i].ParentRecordNumber = it->parent;
    files.Items[i].Attributes |= it->flags;
  }
  extensionNames_.clear();
  namelessBases_.clear();
}

}  // namespace quarvel
