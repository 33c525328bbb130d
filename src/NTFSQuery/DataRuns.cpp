// The attribute inventory of a record and the run lists of its non-resident attributes.
#include "NTFSQuery/NTFSVolume.h"
#include "NTFSQuery/RecordLayout.h"

namespace quarvel {
namespace {

// Field sizes above this have no byte mask; valid run lists never hold them.
constexpr unsigned kMaxRunFieldSize = 8;

}  // namespace

template <typename F>
void TNTFSVolume::ForEachRun(Bytes attribute, F&& f) const {
  size_t at = ReadLeOr<uint16_t>(attribute, kAttrMappingPairsOffset);
  uint64_t lcn = 0;  // running cluster number, two's complement arithmetic
  while (at < attribute.size()) {
    const uint8_t header = attribute[at];
    if (header == 0) return;
    const unsigned lengthSize = header & 0x0F;
    const unsigned offsetSize = header >> 4;
    if (lengthSize > kMaxRunFieldSize || offsetSize > kMaxRunFieldSize) return;
    const auto length = ReadLeN(attribute, at + 1, lengthSize);
    const auto offset = ReadLeN(attribute, at + 1 + lengthSize, offsetSize);
    if (!length || !offset) return;  // the run list runs past its attribute
    uint64_t delta = *offset & ByteMasks[offsetSize];
    if (offsetSize > 0 && ((delta >> (8 * offsetSize - 1)) & 1)) delta |= ~ByteMasks[offsetSize];
    lcn += delta;
    f(offsetSize == 0, int64_t(lcn), *length & ByteMasks[lengthSize]);
    at += 1 + lengthSize + offsetSize;
  }
}

void TNTFSVolume::ReadAttributes(int64_t n, TAttributes& attributes) {
  attributes.Clear();
  // A failed fetch, or one that substituted a lower record, lists nothing rather than
  // whatever the buffer held before.
  if (!FetchExactRecord(n)) return;
  AttributeWalk walk(Record());
  while (auto a = walk.Next()) attributes.Add(!a->NonResident());
}

void TNTFSVolume::ReadDataRuns(uint8_t position, TDataRuns& runs, int64_t n) {
  const bool fetched = FetchExactRecord(n);
  runs.Clear();
  if (!fetched) return;
  AttributeWalk walk(Record());
  unsigned index = 0;
  while (auto a = walk.Next()) {
    if (index++ != position) continue;
    if (a->NonResident()) DecodeRuns(a->bytes, runs);
    return;
  }
}

void TNTFSVolume::DecodeRuns(Bytes attribute, TDataRuns& runs) const {
  ForEachRun(attribute,
             [&](bool sparse, int64_t lcn, uint64_t clusters) { runs.Add(sparse, lcn, clusters); });
}

int32_t TNTFSVolume::CountFragmentsOf(Bytes record) const {
  int32_t count = 0;
  AttributeWalk walk(record);
  while (auto a = walk.Next()) {
    if (!a->NonResident()) continue;
    ForEachRun(a->bytes, [&](bool sparse, int64_t, uint64_t) { count += sparse ? 0 : 1; });
  }
  return count;
}

int32_t TNTFSVolume::CountRecordFragments(int64_t n) {
  if (!FetchExactRecord(n)) return 0;
  return CountFragmentsOf(Record());
}

}  // namespace quarvel
