#!/usr/bin/env python3
"""Fills a mounted NTFS volume with a realistic tree of N files for the benchmarks.

Usage: bench_tree.py MOUNTDIR N

The tree is the same for the same N (a fixed seed):
  - nested directories 2 to 8 levels deep with uneven fan-out, about one per 40 files;
  - N // 5000 (at least one) large directories holding 1,000 to 4,000 files each, together
    at most half of the files;
  - names of 5 to 40 characters made of words, digits and extensions, some with non-ASCII
    letters (accented Latin, Cyrillic, Greek, Japanese);
  - sizes: empty, resident (up to 700 bytes), 1 to 16 KiB, and a few 32 to 256 KiB files
    with data; a few large sparse files (gigabytes, with data at both ends);
  - a few heavily fragmented files: written cluster by cluster from the end, so every cluster
    is a run of its own (their run lists overflow the base record: attribute lists);
  - hard links (about 0.3 % of the files get a second name elsewhere), named streams (about
    0.3 %), and deleted files (about 0.5 %, their records stay as not in use).
The mount must use streams_interface=windows (named streams as "file:stream").
"""
import os
import random
import sys

WORDS = (
    "report invoice budget summary draft final backup archive photo image video music track "
    "album project source build release notes readme config settings profile document letter "
    "meeting agenda minutes contract scan receipt statement export import data table chart "
    "index cache temp log trace dump session user admin shared public private local remote "
    "client server module package library plugin theme icon font sample template preview "
    "thumbnail holiday summer winter family birthday wedding travel camera phone tablet "
    "desktop laptop network driver update patch version setup install manual guide tutorial "
    "lecture course exam homework thesis chapter figure appendix results analysis model"
).split()
WORDS_NON_ASCII = (
    "Übersicht Bericht_für résumé café naïve façade Größe Straße Привет Документы отчёт "
    "фотографии Ελληνικά αρχείο 日本語 文書 写真 データ Zürich Ærø smørrebrød crème_brûlée "
    "mañana año Łódź Kraków Çalışma"
).split()
EXTENSIONS = (
    ".txt .pdf .docx .xlsx .jpg .jpeg .png .gif .mp3 .mp4 .mkv .zip .7z .dll .exe .sys .ini "
    ".cfg .json .xml .html .css .js .cpp .h .py .log .dat .bin .db .bak .tmp .iso .csv .md"
).split()
SEPARATORS = (" ", "_", "-", "", ".")

CLUSTER = 4096


class Names:
    def __init__(self, rng):
        self.rng = rng

    def make(self, is_dir):
        rng = self.rng
        target = min(40, max(5, int(rng.lognormvariate(2.7, 0.45))))
        words = []
        length = 0
        while length < target:
            pool = WORDS_NON_ASCII if rng.random() < 0.04 else WORDS
            w = rng.choice(pool)
            if rng.random() < 0.3:
                w = w.capitalize()
            if rng.random() < 0.15:
                w += str(rng.randint(0, 2099))
            words.append(w)
            length += len(w) + 1
        name = rng.choice(SEPARATORS).join(words)
        ext = "" if is_dir else rng.choice(EXTENSIONS)
        name = name[: max(1, target - len(ext))].rstrip(" .") + ext
        if len(name) < 5:
            name = name + "_" + str(rng.randint(1000, 9999))
        return name[:40]

    def unique(self, taken, is_dir):
        """A fresh name for one directory (names differ also without regard to case)."""
        for attempt in range(1000):
            name = self.make(is_dir)
            if attempt > 3:
                stem, dot, ext = name.rpartition(".")
                name = (f"{stem} ({attempt}).{ext}" if dot and not is_dir else f"{name} ({attempt})")
                name = name[-40:].lstrip(" .")
            key = name.lower()
            if key not in taken and name not in (".", ".."):
                taken.add(key)
                return name
        raise RuntimeError("no unique name")


class Dir:
    __slots__ = ("path", "depth", "taken", "files")

    def __init__(self, path, depth):
        self.path = path
        self.depth = depth
        self.taken = set()
        self.files = 0


def plan_directories(rng, names, n):
    """The directory tree: a list of Dir with depth 1..8, parents before children."""
    root = Dir("", 0)
    dirs = []
    top = max(3, min(14, n // 200))
    for _ in range(top):
        dirs.append(Dir("/" + names.unique(root.taken, True), 1))
    count = max(top + 4, n // 40)
    while len(dirs) < count:
        # Prefer recent directories a little: deep chains as well as broad levels.
        parent = dirs[int(len(dirs) * (1 - rng.random() ** 1.6))] if rng.random() < 0.7 else rng.choice(dirs)
        if parent.depth >= 8:
            continue
        dirs.append(Dir(parent.path + "/" + names.unique(parent.taken, True), parent.depth + 1))
    return dirs


def file_size(rng):
    r = rng.random()
    if r < 0.13:
        return 0
    if r < 0.55:
        return rng.randint(1, 700)
    if r < 0.98:
        return int(2 ** rng.uniform(10, 14))
    return int(2 ** rng.uniform(15, 18))


def main():
    mount, n = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20240601 + n)
    names = Names(rng)
    payload = bytes(rng.getrandbits(8) for _ in range(1 << 18)) * 2
    view = memoryview(payload)

    dirs = plan_directories(rng, names, n)
    for d in dirs:
        os.mkdir(mount + d.path)

    # Large directories: 1,000..4,000 files each, at most half of all files together.
    big_count = max(1, n // 5000)
    big_dirs = rng.sample([d for d in dirs if d.depth >= 2] or dirs, min(big_count, len(dirs)))
    per_big = max(1, min(4000, n // 2 // big_count))
    assignment = []  # (dir, number of files)
    remaining = n
    for d in big_dirs:
        k = min(remaining, rng.randint(min(1000, per_big), per_big) if per_big > 1000 else per_big)
        assignment.append((d, k))
        remaining -= k
    # The other files over the other directories, unevenly (a few get many, most get some).
    others = [d for d in dirs if d not in set(big_dirs)]
    weights = [rng.paretovariate(1.2) for _ in others]
    counts = {}
    for d in rng.choices(others, weights, k=remaining):
        counts[id(d)] = counts.get(id(d), 0) + 1
    assignment += [(d, counts[id(d)]) for d in others if id(d) in counts]

    flags = os.O_CREAT | os.O_EXCL | os.O_WRONLY
    created = []  # paths of some files, for links, streams and deletions
    done = 0
    step = max(1, n // 10)
    for d, k in assignment:
        dfd = os.open(mount + d.path, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for _ in range(k):
                name = names.unique(d.taken, False)
                size = file_size(rng)
                fd = os.open(name, flags, 0o644, dir_fd=dfd)
                if size:
                    start = rng.randrange(0, 1 << 18)
                    os.write(fd, view[start : start + size])
                os.close(fd)
                if rng.random() < 0.012:
                    created.append((d, name))
                done += 1
                if done % step == 0:
                    print(f"  {done} files", file=sys.stderr, flush=True)
        finally:
            os.close(dfd)

    rng.shuffle(created)
    extras = max(1, n // 330)
    # Hard links: a second name in another directory.
    for d, name in created[:extras]:
        other = rng.choice(dirs)
        os.link(f"{mount}{d.path}/{name}", f"{mount}{other.path}/{names.unique(other.taken, False)}")
    # Named streams: small ones (resident) and a few with clusters.
    for d, name in created[extras : 2 * extras]:
        size = rng.randint(20, 200) if rng.random() < 0.8 else rng.randint(2000, 40000)
        with open(f"{mount}{d.path}/{name}:{rng.choice(['Zone.Identifier', 'thumbnail', 'meta'])}", "wb") as f:
            f.write(payload[:size])
    # Deleted files.
    for d, name in created[2 * extras : int(3.5 * extras)]:
        os.remove(f"{mount}{d.path}/{name}")

    # A few large sparse files: gigabytes long, with a megabyte of data at both ends.
    large_dir = rng.choice(dirs)
    for gib in (2, 5, 9, 17, 40)[: max(2, min(5, n // 20000))]:
        path = f"{mount}{large_dir.path}/{names.unique(large_dir.taken, False)}"
        with open(path, "wb") as f:
            f.write(payload[: 1 << 20])
            f.truncate(gib << 30)
            f.seek((gib << 30) - (1 << 20))
            f.write(payload[: 1 << 20])

    # Heavily fragmented files: clusters written from the last to the first.
    frag_dir = rng.choice(dirs)
    for clusters in (600, 1500, 3000, 5000)[: max(2, min(4, n // 25000))]:
        path = f"{mount}{frag_dir.path}/{names.unique(frag_dir.taken, False)}"
        fd = os.open(path, flags, 0o644)
        os.ftruncate(fd, clusters * CLUSTER)
        for c in reversed(range(clusters)):
            os.pwrite(fd, view[c % 64 : c % 64 + CLUSTER], c * CLUSTER)
        os.close(fd)

    print(f"  {n} files in {len(dirs)} directories", file=sys.stderr)


if __name__ == "__main__":
    main()
