#!/usr/bin/env python3
"""Writes a file that is fragmented into one-cluster runs on an ntfs-3g mount.

Usage: fixture_fragment.py MOUNTDIR FILE BYTES

The allocator only reuses freed clusters once the free space after its current position is
used up, so the volume is first filled, a margin is given back and filled with
one-cluster files of which every other one is deleted, and FILE is written into the holes.
The filler and the remaining small files are deleted afterwards.
"""
import errno
import os
import sys


def main():
    mount, target, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    st = os.statvfs(mount)
    cluster = st.f_frsize
    # The file's record exists before the volume is full.
    open(target, "wb").close()
    work = os.path.join(mount, ".fragment-work")
    os.makedirs(work, exist_ok=True)
    margin = 3 * size + 64 * cluster
    filler = os.path.join(work, "filler")
    block = b"\0" * (1 << 20)
    filled = 0
    with open(filler, "wb") as f:
        while True:
            try:
                f.write(block)
                f.flush()
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                break
            filled += len(block)
    # Give back a margin at the filler's end for the small files.
    os.truncate(filler, max(0, filled - margin))
    holes = []
    chunk = b"h" * cluster
    while True:
        path = os.path.join(work, "h%06d" % len(holes))
        try:
            with open(path, "wb") as f:
                f.write(chunk)
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise
            if os.path.exists(path):
                os.remove(path)
            break
        holes.append(path)
        if len(holes) * cluster >= margin:
            break
    for path in holes[::2]:
        os.remove(path)
    data = bytes((i * 7 + 3) & 0xFF for i in range(cluster))
    with open(target, "r+b", buffering=0) as f:
        written = 0
        while written < size:
            try:
                f.write(data)
                f.flush()
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                break
            written += cluster
    for path in holes[1::2]:
        os.remove(path)
    os.remove(filler)
    os.rmdir(work)


if __name__ == "__main__":
    main()
