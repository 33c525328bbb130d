#!/usr/bin/env python3
"""Converts an NTFS image made by mkntfs (1024-byte file records, 4096-byte clusters) into
one with 4096-byte file records, in place.

mkntfs cannot make 4096-byte records (Windows does, on disks with 4K sectors), so the
converter rewrites the MFT: every record keeps its header and attributes, gets a 4096-byte
body and an update sequence array for eight 512-byte strides, and is protected again. The
new MFT and its mirror are written to free clusters, $MFT's and $MFTMirr's $DATA are
rewritten to point there, the old clusters are released in $Bitmap, and the boot sectors
(main and backup) get the new record size (encoded as -12: 2^12 bytes) and mirror LCN.

Usage: ntfs_rec4096.py IMAGE
"""
import struct
import sys

NEW_SIZE = 4096
STRIDE = 512


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def u64(b, o):
    return struct.unpack_from("<Q", b, o)[0]


def fail(text):
    sys.exit("ntfs_rec4096.py: " + text)


def unprotect(rec):
    usa, count = u16(rec, 4), u16(rec, 6)
    usn = rec[usa:usa + 2]
    for i in range(count - 1):
        end = (i + 1) * STRIDE - 2
        if rec[end:end + 2] != usn:
            fail("torn record")
        rec[end:end + 2] = rec[usa + 2 + 2 * i:usa + 4 + 2 * i]
    return rec


def protect(rec):
    usa, count = u16(rec, 4), u16(rec, 6)
    usn = (u16(rec, usa) + 1) & 0xFFFF or 1
    struct.pack_into("<H", rec, usa, usn)
    for i in range(count - 1):
        end = (i + 1) * STRIDE - 2
        rec[usa + 2 + 2 * i:usa + 4 + 2 * i] = rec[end:end + 2]
        struct.pack_into("<H", rec, end, usn)
    return rec


def attributes(rec):
    off = u16(rec, 0x14)
    while off + 8 <= len(rec) and u32(rec, off) != 0xFFFFFFFF:
        length = u32(rec, off + 4)
        if length == 0:
            fail("bad attribute")
        yield off, u32(rec, off), length
        off += length


def decode_runs(b, off):
    runs, lcn = [], 0
    while b[off]:
        h = b[off]
        ln, lo = h & 15, h >> 4
        count = int.from_bytes(b[off + 1:off + 1 + ln], "little")
        delta = int.from_bytes(b[off + 1 + ln:off + 1 + ln + lo], "little", signed=True)
        if lo == 0:
            fail("sparse run in a metadata file")
        lcn += delta
        runs.append((lcn, count))
        off += 1 + ln + lo
    return runs


def encode_run(lcn, count):
    c = count.to_bytes(8, "little").rstrip(b"\0") or b"\0"
    l = lcn.to_bytes(8, "little", signed=True)
    while len(l) > 1 and ((l[-1] == 0 and l[-2] < 0x80) or (l[-1] == 0xFF and l[-2] >= 0x80)):
        l = l[:-1]
    return bytes([len(c) | (len(l) << 4)]) + c + l + b"\0"


def unnamed_data(rec):
    for off, typ, length in attributes(rec):
        if typ == 0x80 and rec[off + 9] == 0:
            return off, length
    fail("no $DATA")


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        img = bytearray(f.read())
    bps, spc = u16(img, 0x0B), img[0x0D]
    cluster = bps * spc
    old_size = 1 << -struct.unpack_from("<b", img, 0x40)[0] if img[0x40] >= 0x80 \
        else img[0x40] * cluster
    if cluster != 4096 or old_size != 1024:
        fail("expects 4096-byte clusters and 1024-byte records")
    mft_lcn, total_sectors = u64(img, 0x30), u64(img, 0x28)

    def read_runs(runs, size):
        out = bytearray()
        for lcn, count in runs:
            out += img[lcn * cluster:(lcn + count) * cluster]
        return out[:size]

    rec0 = unprotect(bytearray(img[mft_lcn * cluster:mft_lcn * cluster + old_size]))
    doff, _ = unnamed_data(rec0)
    mft_runs = decode_runs(rec0, doff + u16(rec0, doff + 0x20))
    valid = u64(rec0, doff + 0x38)
    old_mft = read_runs(mft_runs, valid)
    count = valid // old_size

    def old_record(n):
        return bytearray(old_mft[n * old_size:(n + 1) * old_size])

    rec6 = unprotect(old_record(6))
    boff, _ = unnamed_data(rec6)
    bitmap_runs = decode_runs(rec6, boff + u16(rec6, boff + 0x20))
    total_clusters = total_sectors // spc
    bitmap = read_runs(bitmap_runs, (total_clusters + 7) // 8)

    def set_bits(lcn, n, value):
        for c in range(lcn, lcn + n):
            if value:
                bitmap[c // 8] |= 1 << (c % 8)
            else:
                bitmap[c // 8] &= ~(1 << (c % 8)) & 0xFF

    def allocate(n):
        run = 0
        for c in range(total_clusters):
            run = run + 1 if not (bitmap[c // 8] >> (c % 8)) & 1 else 0
            if run == n:
                set_bits(c - n + 1, n, True)
                return c - n + 1
        fail("no room for the new MFT")

    rec1 = unprotect(old_record(1))
    moff, _ = unnamed_data(rec1)
    mirr_runs = decode_runs(rec1, moff + u16(rec1, moff + 0x20))
    new_mft_clusters = count * NEW_SIZE // cluster
    mirr_clusters = 4 * NEW_SIZE // cluster
    new_mft_lcn = allocate(new_mft_clusters)
    new_mirr_lcn = allocate(mirr_clusters)
    for lcn, n in mft_runs + mirr_runs:
        set_bits(lcn, n, False)

    def convert(old):
        first, used = u16(old, 0x14), u32(old, 0x18)
        new = bytearray(NEW_SIZE)
        new[:0x30] = old[:0x30]
        struct.pack_into("<HH", new, 4, 0x30, NEW_SIZE // STRIDE + 1)
        struct.pack_into("<H", new, 0x30, u16(old, u16(old, 4)))
        body = old[first:used]
        new[0x48:0x48 + len(body)] = body
        struct.pack_into("<HHII", new, 0x14, 0x48, u16(old, 0x16), 0x48 + len(body), NEW_SIZE)
        return new

    def point_data(rec, lcn, clusters):
        off, length = unnamed_data(rec)
        runs_at = u16(rec, off + 0x20)
        attr = bytearray(rec[off:off + runs_at])
        size = clusters * cluster
        struct.pack_into("<QQ", attr, 0x10, 0, clusters - 1)
        struct.pack_into("<QQQ", attr, 0x28, size, size, size)
        attr += encode_run(lcn, clusters)
        attr += b"\0" * (-len(attr) % 8)
        struct.pack_into("<I", attr, 4, len(attr))
        used = u32(rec, 0x18)
        rest = rec[off + length:used]
        rec[off:] = attr + rest + b"\0" * (NEW_SIZE - off - len(attr) - len(rest))
        struct.pack_into("<I", rec, 0x18, used - length + len(attr))

    records = []
    for n in range(count):
        old = old_record(n)
        records.append(convert(unprotect(old)) if old[:4] == b"FILE" else bytearray(NEW_SIZE))
    point_data(records[0], new_mft_lcn, new_mft_clusters)
    point_data(records[1], new_mirr_lcn, mirr_clusters)
    new_mft = b"".join(protect(r) for r in records)
    img[new_mft_lcn * cluster:new_mft_lcn * cluster + len(new_mft)] = new_mft
    img[new_mirr_lcn * cluster:(new_mirr_lcn + mirr_clusters) * cluster] = \
        new_mft[:mirr_clusters * cluster]
    pos = 0
    for lcn, n in bitmap_runs:
        part = bitmap[pos:pos + n * cluster]
        img[lcn * cluster:lcn * cluster + len(part)] = part
        pos += n * cluster
    for boot in (0, total_sectors * bps):
        if boot + 512 <= len(img) and img[boot + 3:boot + 11] == b"NTFS    ":
            struct.pack_into("<QQ", img, boot + 0x30, new_mft_lcn, new_mirr_lcn)
            struct.pack_into("<b", img, boot + 0x40, -12)
    with open(path, "r+b") as f:
        f.write(img)


if __name__ == "__main__":
    main()
