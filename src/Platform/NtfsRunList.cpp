/*
 * Turns an NTFS mapping-pairs byte array into extents one run at a time. Each run's header byte
 * gives the widths of a length field and a signed offset field, the offset is added to the
 * previous run's logical cluster, and every result is bounds-checked against the volume before it
 * is appended.
 */
#include "Platform/NtfsRunList.h"

namespace quarvel {

bool DecodeRunList(Bytes runs, uint64_t firstVcn, uint64_t totalClusters,
                   std::vector<NtfsExtent>& out) {
  size_t pos = 0;
  uint64_t vcn = firstVcn;
  int64_t lcn = 0;
  while (true) {
    const auto header = ReadLe<uint8_t>(runs, pos);
    if (!header) return false;  // no end marker inside the bytes
    if (*header == 0) return true;
    // The low nibble is the length width and the high nibble the offset width, so a header of 0x21
    // means one length byte followed by two offset bytes.
    const unsigned lengthWidth = *header & 0x0F;
    const unsigned offsetWidth = *header >> 4;
    if (lengthWidth == 0 || lengthWidth > 8 || offsetWidth > 8) return false;
    const auto length = ReadLeN(runs, pos + 1, lengthWidth);
    const auto rawOffset = ReadLeN(runs, pos + 1 + lengthWidth, offsetWidth);
    if (!length || !rawOffset) return false;
    // A length is unsigned in practice; a set top bit only comes from a damaged list.
    if (*length == 0 || *length > totalClusters) return false;
    // A zero offset width marks a sparse run, and lcn is left as it was, so the next run's delta
    // still counts from the last stored run.
    NtfsExtent extent{vcn, 0, *length, offsetWidth == 0};
    if (!extent.sparse) {
      int64_t delta = int64_t(*rawOffset);
      // Example: with width 2, raw 0xFFF0 has its top bit set, so delta becomes -16.
      if (offsetWidth < 8 && (*rawOffset >> (8 * offsetWidth - 1)) & 1)
        delta = int64_t(*rawOffset | (~uint64_t(0) << (8 * offsetWidth)));  // sign-extend
      if (__builtin_add_overflow(lcn, delta, &lcn)) return false;
      if (lcn < 0 || uint64_t(lcn) >= totalClusters || *length > totalClusters - uint64_t(lcn))
        return false;
      extent.lcn = uint64_t(lcn);
    }
    if (vcn + *length < vcn) return false;
    vcn += *length;
    out.push_back(extent);
    pos += 1 + lengthWidth + offsetWidth;
  }
}

}  // namespace quarvel
